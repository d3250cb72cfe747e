// The REST client's answers: the first byte picks the request (count, first,
// create, update), the rest is sent back byte for byte as the whole HTTP
// answer (status line, headers, body) by a server of this process on
// loopback. Every request must end in exactly one callback, within the
// client's time-outs, and no message may show the API key, whatever the
// server echoes.

#include "FuzzSupport.h"

#include "engine/cloud/CloudObject.h"
#include "engine/cloud/CloudQuery.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/core/MainThreadQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr const char* kKey = "k3y-0f-the-fuzz-server";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_rest_answer: %s\n", what.c_str());
    std::abort();
}

// Answers every connection with the current answer, then closes it.
class LoopbackServer {
public:
    LoopbackServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            Fail("no loopback socket");
        port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    int Port() const { return port; }
    void SetAnswer(std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = std::move(text);
    }

private:
    // Reads one whole request, its head and then as many body bytes as its
    // Content-Length says, so the answer goes out the moment the client has
    // sent it (waiting for the client to pause would cost every input a
    // poll time-out). A client that stalls or hangs up ends the read.
    static void ReadRequest(int client)
    {
        std::string request;
        std::size_t wanted = std::string::npos;
        char buffer[4096];
        pollfd wait{client, POLLIN, 0};
        while (request.size() < wanted && ::poll(&wait, 1, 1000) > 0) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
            if (wanted != std::string::npos) continue;
            const std::size_t headEnd = request.find("\r\n\r\n");
            if (headEnd == std::string::npos) continue;
            wanted = headEnd + 4 + BodyLength(std::string_view(request).substr(0, headEnd));
        }
    }

    static std::size_t BodyLength(std::string_view head)
    {
        std::string lower(head);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return 0;
        return std::strtoull(lower.c_str() + at + 17, nullptr, 10);
    }

    void Serve()
    {
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            ReadRequest(client);
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex);
                reply = answer;
            }
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    }

    int listener = -1;
    int port = 0;
    std::mutex mutex;
    std::string answer;
};

LoopbackServer& Server()
{
    // Never destroyed: its thread serves for the life of the process.
    static LoopbackServer* server = new LoopbackServer();
    return *server;
}

void CheckMessage(const engine::CloudError& error)
{
    if (error.message.find(kKey) != std::string::npos) Fail("an error shows the key: " + error.message);
    if (error.message.empty()) Fail("an error without a message");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    Server().SetAnswer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    engine::MainThreadQueue queue;
    engine::RestCloudStoreDef def;
    def.baseUrl = "http://127.0.0.1:" + std::to_string(Server().Port()) + "/parse";
    def.connectTimeout = std::chrono::milliseconds(1000);
    def.totalTimeout = std::chrono::milliseconds(3000);
    def.maxAnswerBytes = 64 * 1024;
    engine::RestCloudStore store(def, queue);
    store.Initialize("drift-garage", kKey);

    int callbacks = 0;
    auto done = [&callbacks](const auto& result) {
        ++callbacks;
        if (!result) CheckMessage(result.Error());
    };
    engine::CloudQuery query = store.Query("MyData").WhereEqualTo("adid", "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11");
    switch (data[0] % 4) {
    case 0:
        query.CountAsync(done);
        break;
    case 1:
        query.FirstAsync([&](engine::CloudResult<engine::CloudObject> found) {
            done(found);
            if (found && found.Value().Id().empty()) Fail("a found object without an id");
        });
        break;
    case 2: {
        engine::CloudObject object = engine::CloudObject::New("MyData");
        object.Set("data", "{}");
        store.SaveAsync(object, [&, object](engine::CloudResult<void> saved) {
            done(saved);
            if (saved && object.Id().empty()) Fail("a created object without an id");
        });
        break;
    }
    default: {
        engine::CloudObject object = engine::CloudObject::WithId("MyData", "abc123XYZ");
        object.Set("data", "{}");
        store.SaveAsync(object, done);
        break;
    }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (callbacks == 0 && std::chrono::steady_clock::now() < deadline) {
        queue.Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    queue.Drain();
    if (callbacks != 1) Fail("the request ended in " + std::to_string(callbacks) + " callbacks");
    store.Shutdown();
    return 0;
}
