#pragma once
// A TCP relay on 127.0.0.1 (a free port) in front of a server on loopback,
// which can freeze either direction: held requests stay unread in the
// relay's sockets (the server has not seen them) and go on, late, when
// released, the way a hung server takes up its queue again; held answers
// reach the server side but not the client. Connections the client closed
// while held are still relayed up to the server on release. Stops when
// destroyed.

#include <memory>
#include <string>

namespace dgtest {

class HoldingProxy {
public:
    explicit HoldingProxy(int upstreamPort);
    ~HoldingProxy();
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    int Port() const;
    // Client to server.
    void HoldRequests(bool hold);
    // Server to client.
    void HoldAnswers(bool hold);
    // Holds answers from the first request that starts with `start` (say
    // "POST "), which itself still reaches the server.
    void HoldAnswersFrom(std::string start);
    // Whether such a request has gone up.
    bool SawHeldRequest() const;
    // Connections accepted so far.
    int Accepted() const;
    // Pieces of answers the server has sent so far, whether or not the
    // client was still there to take them.
    int AnswersFromServer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace dgtest
