/*
 * A detached thread moves lines from the input into a queue, and the channel's owner takes them
 * out by polling or waiting. Both sides meet only in Shared, whose mutex guards its fields.
 * Replies go straight to the output stream without passing through it.
 */
#include "engine/automation/LineChannel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

struct LineChannel::Shared {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool ended = false;
    bool interrupted = false;
};

LineChannel::LineChannel(std::istream& in, std::ostream& o) : shared(std::make_shared<Shared>()), out(o)
{
    // The thread holds its own share of the state and never touches `this`, so the channel can be
    // destroyed while getline still blocks.
    std::thread([state = shared, &in] {
        std::string line;
        while (std::getline(in, line)) {
            // getline leaves the carriage return of a CRLF ending in place.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Locked only after getline has returned, so TryPop does not wait for input.
            std::lock_guard lock(state->mutex);
            state->lines.push_back(std::move(line));
            state->arrived.notify_one();
        }
        std::lock_guard lock(state->mutex);
        state->ended = true;
        state->arrived.notify_all();
    }).detach();
}

LineChannel::~LineChannel() = default;

std::optional<std::string> LineChannel::TryPop()
{
    std::lock_guard lock(shared->mutex);
    if (shared->lines.empty() || shared->interrupted) return std::nullopt;
    std::string line = std::move(shared->lines.front());
    shared->lines.pop_front();
    return line;
}

std::optional<std::string> LineChannel::PopBlocking()
{
    std::unique_lock lock(shared->mutex);
    // The condition is tested before sleeping and after each wake, so an earlier arrival or a
    // spurious wake does no harm. Lines queued before the input ended are still handed out.
    shared->arrived.wait(lock, [this] { return !shared->lines.empty() || shared->ended || shared->interrupted; });
    if (shared->lines.empty() || shared->interrupted) return std::nullopt;
    std::string line = std::move(shared->lines.front());
    shared->lines.pop_front();
    return line;
}

bool LineChannel::Finished() const
{
    std::lock_guard lock(shared->mutex);
    return (shared->ended && shared->lines.empty()) || shared->interrupted;
}

void LineChannel::Interrupt()
{
    std::lock_guard lock(shared->mutex);
    shared->interrupted = true;
    shared->arrived.notify_all();
}

void LineChannel::Write(const std::string& line)
{
    // Takes no lock, so calls from several threads need their own ordering.
    out << line << '\n';
    out.flush();
}

} // namespace engine
