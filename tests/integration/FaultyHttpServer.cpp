/*
 * Runs a scripted HTTP/1.1 server on plain sockets, with OpenSSL on top when asked. The
 * constructor binds a loopback port and starts an accepting thread, which starts one more thread
 * per connection; that thread parses requests, asks the handler for a Reply and acts it out. All
 * threads share one Impl, where a mutex guards the recorded requests and the thread list, and a
 * flag with a wake pipe ends the waiting. The handler runs on the connection threads without that
 * mutex, so state it shares between connections needs its own protection.
 */
#include "FaultyHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace dgtest {

namespace {

// A status outside the table still gets a well-formed status line: 418 is sent as "418 Status".
const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

// A throwaway key and a certificate for 127.0.0.1 signed by itself: right
// name, no trust, so only the certificate check can refuse it.
SSL_CTX* MakeSelfSignedContext()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) throw std::runtime_error("FaultyHttpServer: cannot make a key");
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day ahead, so that the dates give a client no reason to
    // refuse it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3 {};
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    // Clients look for an IP address in the subject alternative name. The extension must be added
    // before signing, because the signature covers it; X509_add_ext() stores a copy, so this one
    // is freed.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
    }
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
        throw std::runtime_error("FaultyHttpServer: cannot set up TLS");
    // The context holds its own references to the certificate and key, so releasing these two
    // leaves it usable.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

} // namespace

// The handler, TLS context, listener, port and pipe are set before the accepting thread starts and
// stay unchanged while threads run, so they are read without a lock. The mutex guards connections
// and requests.
struct FaultyHttpServer::Impl {
    Handler handler;
    SSL_CTX* tls = nullptr;
    int listener = -1;
    int port = 0;
    // The destructor writes one byte that nobody reads. The read end therefore stays readable and
    // wakes each waiting thread, not just the first.
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    std::vector<std::thread> connections;
    std::vector<Request> requests;

    // Waits for the fd to be readable; false when stopping or after the limit.
    bool WaitReadable(int fd, int timeoutMs)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, timeoutMs);
        // A hang-up or error counts as readable, so that the next read reports it. The wake pipe
        // wins even when data is waiting.
        return n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN);
    }

    // Owns the socket and the TLS session, so each return from Serve() closes both. SSL_set_fd()
    // leaves the descriptor to its caller, which is why the destructor closes it separately.
    struct Connection {
        Impl& server;
        int fd;
        SSL* ssl = nullptr;

        ~Connection()
        {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(fd);
        }
        // 0 when closed, <0 on error.
        long Read(char* buffer, std::size_t size)
        {
            // -2 means that nothing came within 200 ms and the caller should try again; -1 means
            // that the server is stopping.
            if (!server.WaitReadable(fd, 200)) return server.stopping ? -1 : -2;
            if (ssl) return SSL_read(ssl, buffer, static_cast<int>(size));
            return ::recv(fd, buffer, size, 0);
        }
        bool Write(const std::string& data)
        {
            std::size_t sent = 0;
            while (sent < data.size()) {
                // Either call may take part of the data, so the loop goes on from sent.
                // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE
                // that would end the test process.
                const long n = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                                   : ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<std::size_t>(n);
            }
            return true;
        }
        // Until the client closes or the server stops.
        void WaitForClose()
        {
            char buffer[256];
            for (;;) {
                const long n = Read(buffer, sizeof buffer);
                if (n == -2) continue;
                if (n <= 0) return;
            }
        }
    };

    // Serves one connection until it closes. After an ordinary reply it loops for the next
    // request, and pending carries over bytes that arrived early.
    void Serve(int fd)
    {
        Connection connection{*this, fd};
        if (tls) {
            // SSL_accept() blocks without watching the wake pipe. The receive timeout keeps a
            // silent client from holding this thread, and with it the destructor's join, for good.
            timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            connection.ssl = SSL_new(tls);
            SSL_set_fd(connection.ssl, fd);
            // A client that rejects the certificate ends here, before a request is read, so
            // nothing is recorded for it.
            if (SSL_accept(connection.ssl) != 1) return;
        }
        std::string pending;
        while (!stopping) {
            // Request line and headers.
            std::size_t headerEnd;
            while ((headerEnd = pending.find("\r\n\r\n")) == std::string::npos) {
                char buffer[4096];
                const long n = connection.Read(buffer, sizeof buffer);
                if (n == -2) continue;
                if (n <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(n));
                // A TLS handshake sent to plain http: answer as HTTP servers
                // do, in clear, and hang up.
                if (!tls && static_cast<unsigned char>(pending[0]) == 0x16) {
                    connection.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    return;
                }
            }
            Request request;
            const std::string head = pending.substr(0, headerEnd);
            // The 4 covers the blank line's "\r\n\r\n", so pending now begins with the body.
            pending.erase(0, headerEnd + 4);
            std::size_t lineEnd = head.find("\r\n");
            const std::string requestLine = head.substr(0, lineEnd);
            const std::size_t space1 = requestLine.find(' ');
            const std::size_t space2 = requestLine.find(' ', space1 + 1);
            request.method = requestLine.substr(0, space1);
            // For "GET /parse/x HTTP/1.1" the spaces are at 3 and 12, so the target is the 12 - 3
            // - 1 = 8 characters from position 4.
            request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
            // lineEnd is the line break before the next header. It becomes npos after the last
            // one, or at once when there are no headers.
            while (lineEnd != std::string::npos) {
                const std::size_t next = head.find("\r\n", lineEnd + 2);
                const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
                lineEnd = next;
                const std::size_t colon = line.find(':');
                if (colon == std::string::npos) continue;
                std::string name = line.substr(0, colon);
                // Lower case lets lookups such as "content-length" work however the client spelled
                // the name. The unsigned char matters because tolower() is undefined for negative
                // values.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                std::size_t valueStart = colon + 1;
                while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
                // A header sent twice keeps its last value.
                request.headers[name] = line.substr(valueStart);
            }
            std::size_t length = 0;
            if (auto it = request.headers.find("content-length"); it != request.headers.end()) length = std::stoul(it->second);
            while (pending.size() < length) {
                char buffer[65536];
                const long n = connection.Read(buffer, sizeof buffer);
                if (n == -2) continue;
                if (n <= 0) return;
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            // With 30 bytes pending and a length of 20, the last 10 stay as the start of the next
            // request.
            request.body = pending.substr(0, length);
            pending.erase(0, length);

            // The request is recorded after the handler returns but before a byte of the answer
            // goes out, so a test that has its answer also finds the request in Requests().
            const Reply reply = handler(request);
            {
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }

            switch (reply.behaviour) {
            case Behaviour::NeverAnswer: connection.WaitForClose(); return;
            case Behaviour::CloseAtOnce: return;
            case Behaviour::Drip: {
                if (!connection.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000000\r\n\r\n"))
                    return;
                // One byte each 50 ms would need about 14 hours for the promised million, so the
                // body stays unfinished while data keeps trickling in. The pause is a poll on the
                // wake pipe, so stopping cuts it short.
                while (!stopping) {
                    if (!connection.Write(" ")) return;
                    pollfd fds[1] = {{wake[0], POLLIN, 0}};
                    if (::poll(fds, 1, 50) > 0) return;
                }
                return;
            }
            case Behaviour::CloseMidBody:
            case Behaviour::Respond: {
                std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
                if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
                for (const std::string& header : reply.extraHeaders) out += header + "\r\n";
                // The full size is announced even when half is sent: a 100-byte body promises 100
                // and delivers 50 before the close.
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
                if (reply.behaviour == Behaviour::CloseMidBody) {
                    connection.Write(out + reply.body.substr(0, reply.body.size() / 2));
                    return;
                }
                if (!connection.Write(out + reply.body)) return;
                break;
            }
            }
        }
    }

    void Accept()
    {
        while (!stopping) {
            if (!WaitReadable(listener, 200)) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            // Finished threads stay in the list too, because the destructor has to join each of
            // them.
            std::lock_guard lock(mutex);
            connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
};

FaultyHttpServer::FaultyHttpServer(Handler handler, bool tls) : impl(std::make_unique<Impl>())
{
    impl->handler = std::move(handler);
    if (tls) impl->tls = MakeSelfSignedContext();
    if (::pipe(impl->wake) != 0) throw std::runtime_error("FaultyHttpServer: pipe() failed");
    impl->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() below reads back which.
    address.sin_port = 0;
    if (impl->listener < 0 || ::bind(impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl->listener, 16) != 0)
        throw std::runtime_error(std::string("FaultyHttpServer: cannot listen: ") + std::strerror(errno));
    socklen_t size = sizeof address;
    ::getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &size);
    impl->port = ntohs(address.sin_port);
    // Started last, since the thread uses everything set up above.
    impl->acceptor = std::thread([this] { impl->Accept(); });
}

FaultyHttpServer::~FaultyHttpServer()
{
    // The flag is set before the byte is written, so a thread woken by the pipe already sees that
    // it should stop.
    impl->stopping = true;
    [[maybe_unused]] const auto written = ::write(impl->wake[1], "x", 1);
    impl->acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(impl->mutex);
        // With the acceptor joined, the list can no longer grow. It is taken out under the lock
        // but joined without it, because a connection may still need the mutex to record its
        // request and would otherwise deadlock with this join.
        connections.swap(impl->connections);
    }
    for (auto& connection : connections) connection.join();
    ::close(impl->listener);
    ::close(impl->wake[0]);
    ::close(impl->wake[1]);
    if (impl->tls) SSL_CTX_free(impl->tls);
}

int FaultyHttpServer::Port() const { return impl->port; }

std::string FaultyHttpServer::BaseUrl() const
{
    return std::string(impl->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl->port) + "/parse";
}

std::vector<FaultyHttpServer::Request> FaultyHttpServer::Requests() const
{
    // Returns a copy made under the lock, as connections may be adding requests meanwhile.
    std::lock_guard lock(impl->mutex);
    return impl->requests;
}

std::size_t FaultyHttpServer::RequestCount() const
{
    std::lock_guard lock(impl->mutex);
    return impl->requests.size();
}

int FaultyHttpServer::ClosedPort()
{
    // Bound but not listening: connections to it are refused, and the socket
    // stays open for the whole run so that nothing else takes the port.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

} // namespace dgtest
