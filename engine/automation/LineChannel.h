#pragma once
// The automation protocol's transport: one JSON object per line in, one per
// line out. Lines are read on a thread of their own, so a windowed game can
// poll for commands between frames without ever blocking on its input.

#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace engine {

class LineChannel {
public:
    // Reads `in` until it ends; replies go to `out`. `in` must outlive the
    // reading (std::cin does): a reader blocked on it cannot be woken, so it
    // is let go when the channel goes and ends when the input does.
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
    // Any thread: from now on no line is given out, as if the input had
    // ended, and a PopBlocking that waits returns nothing at once (the
    // game is stopping and takes no more commands).
    void Interrupt();

    // Writes one line and flushes it.
    void Write(const std::string& line);

private:
    struct Shared;
    // Owned together with the reader thread, which may outlive the channel.
    std::shared_ptr<Shared> shared;
    std::ostream& out;
};

} // namespace engine
