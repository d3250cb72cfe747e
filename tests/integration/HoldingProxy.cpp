/*
 * Relays bytes between clients and a server on another loopback port, and can hold back either
 * direction while the connections stay open. One thread accepts, and each client gets a relay
 * thread with its own upstream connection. The hold flags are shared by all relays and read afresh
 * on each turn. Held bytes are simply not read: they wait in the socket buffers and flow on once
 * the hold is lifted.
 */
#include "HoldingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dgtest {

namespace {

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

struct HoldingProxy::Impl {
    int upstreamPort = 0;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> holdUp{false};
    std::atomic<bool> holdDown{false};
    std::atomic<int> accepted{0};
    std::atomic<int> answers{0};
    std::mutex triggerMutex;
    std::string trigger;
    std::atomic<bool> triggered{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> relays;

    // Moves what one side has sent to the other; false once that side is done.
    bool Pass(int from, int to, bool up)
    {
        char buffer[16384];
        const long n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        // Counts reads, not whole answers: one of 20000 bytes takes at least two, as the buffer
        // holds 16384.
        if (!up) ++answers;
        if (up) {
            std::lock_guard lock(triggerMutex);
            // The start is compared with the beginning of each chunk read from a client. The hold
            // is set before the chunk is passed on, so it is in place before the server can
            // answer. Clearing the trigger makes it fire once.
            if (!trigger.empty() && std::string_view(buffer, static_cast<std::size_t>(n)).starts_with(trigger)) {
                holdDown = true;
                triggered = true;
                trigger.clear();
            }
        }
        for (long sent = 0; sent < n;) {
            const long m = ::send(to, buffer + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
            if (m <= 0) return false;
            sent += m;
        }
        return true;
    }

    void Relay(int client)
    {
        const int server = ConnectLoopback(upstreamPort);
        if (server < 0) {
            ::close(client);
            return;
        }
        bool clientOpen = true;
        bool serverOpen = true;
        while (!stopping && (clientOpen || serverOpen)) {
            const bool readClient = clientOpen && !holdUp;
            const bool readServer = serverOpen && !holdDown;
            pollfd fds[2] = {{client, static_cast<short>(readClient ? POLLIN : 0), 0},
                             {server, static_cast<short>(readServer ? POLLIN : 0), 0}};
            // The 20 ms limit makes the loop look again at the hold and stop flags even when no
            // data moves.
            if (::poll(fds, 2, 20) <= 0) continue;
            // A client that gives up does not stop a server that has its
            // request: the server still hears it out and answers into the void.
            if (readClient && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(client, server, true))
                clientOpen = false;
            // poll() reports a hang-up even for a side that asked for no events, so readServer is
            // checked again here. Once the server is done, the client is told by a half-close and
            // can still send.
            if (readServer && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Pass(server, client, false)) {
                serverOpen = false;
                ::shutdown(client, SHUT_WR);
            }
        }
        ::close(server);
        ::close(client);
    }

    void Accept()
    {
        while (!stopping) {
            pollfd fd{listener, POLLIN, 0};
            if (::poll(&fd, 1, 20) <= 0) continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) continue;
            // Counted before the relay connects upstream, so a client is included even if the
            // server refuses.
            ++accepted;
            std::lock_guard lock(mutex);
            relays.emplace_back([this, client] { Relay(client); });
        }
    }
};

HoldingProxy::HoldingProxy(int upstreamPort) : impl(std::make_unique<Impl>())
{
    impl->upstreamPort = upstreamPort;
    impl->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (impl->listener < 0 || ::bind(impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl->listener, 16) != 0 ||
        ::getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("HoldingProxy: cannot listen on loopback");
    impl->port = ntohs(address.sin_port);
    impl->acceptor = std::thread([this] { impl->Accept(); });
}

HoldingProxy::~HoldingProxy()
{
    impl->stopping = true;
    impl->acceptor.join();
    // The acceptor is gone, so no relay can be added. Holding this lock during the joins cannot
    // deadlock, because relays take triggerMutex and not this one.
    std::lock_guard lock(impl->mutex);
    for (auto& relay : impl->relays) relay.join();
    ::close(impl->listener);
}

int HoldingProxy::Port() const { return impl->port; }
void HoldingProxy::HoldRequests(bool hold) { impl->holdUp = hold; }
void HoldingProxy::HoldAnswers(bool hold) { impl->holdDown = hold; }
int HoldingProxy::Accepted() const { return impl->accepted; }
int HoldingProxy::AnswersFromServer() const { return impl->answers; }

// Arms the hold for the next matching request and replaces a start that has not fired yet. The
// hold it causes lasts until HoldAnswers(false).
void HoldingProxy::HoldAnswersFrom(std::string start)
{
    std::lock_guard lock(impl->triggerMutex);
    impl->trigger = std::move(start);
}

// Stays true after the first match, even when a new start is armed.
bool HoldingProxy::SawHeldRequest() const { return impl->triggered; }

} // namespace dgtest
