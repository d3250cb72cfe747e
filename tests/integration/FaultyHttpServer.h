#pragma once
// A small HTTP server on 127.0.0.1 (a free port) that answers as it is told:
// any status and body, or no answer at all, a slow drip, a connection closed
// early; optionally behind TLS with a self-signed certificate, which a client
// that checks certificates must refuse. It records every request it read.
// Stops when destroyed.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dgtest {

class FaultyHttpServer {
public:
    struct Request {
        std::string method;
        std::string target; // path and query, as sent
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    enum class Behaviour {
        Respond,       // status, headers and body
        NeverAnswer,   // read the request, then say nothing until the client gives up
        Drip,          // promise a long body and send one byte every 50 ms
        CloseAtOnce,   // close the connection without a word
        CloseMidBody,  // send half the promised body, then close
    };

    struct Reply {
        Behaviour behaviour = Behaviour::Respond;
        int status = 200;
        // Empty: no Content-Type header.
        std::string contentType = "application/json; charset=utf-8";
        std::string body;
        std::vector<std::string> extraHeaders;
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit FaultyHttpServer(Handler handler, bool tls = false);
    ~FaultyHttpServer();
    FaultyHttpServer(const FaultyHttpServer&) = delete;
    FaultyHttpServer& operator=(const FaultyHttpServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>/parse" (https with tls).
    std::string BaseUrl() const;
    std::vector<Request> Requests() const;
    std::size_t RequestCount() const;

    // A loopback port with nothing listening on it.
    static int ClosedPort();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dgtest
