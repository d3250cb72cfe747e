#pragma once
// The automation protocol's transport: one JSON object per line in, one per
// line out. Lines are read on a thread of their own, so a windowed game can
// poll for commands between frames without ever blocking on its input.

#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace engine {

class LineChannel {
public:
    // Reads `in` until it ends; replies go to `out`.
    LineChannel(std::istream& in, std::ostream& out);
    ~LineChannel();
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    // The next line if one has arrived.
    std::optional<std::string> TryPop();
    // Waits for the next line; nothing once the input has ended.
    std::optional<std::string> PopBlocking();
    // True when the input has ended and every line has been taken.
    bool Finished() const;

    // Writes one line and flushes it.
    void Write(const std::string& line);

private:
    void ReadLoop();

    std::istream& in;
    std::ostream& out;
    mutable std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
    std::thread reader;
};

} // namespace engine
