#include "engine/automation/LineChannel.h"

namespace engine {

LineChannel::LineChannel(std::istream& i, std::ostream& o) : in(i), out(o), reader([this] { ReadLoop(); }) {}

LineChannel::~LineChannel()
{
    // A reader blocked on a terminal cannot be woken portably; it holds no
    // resources of ours beyond this object, so let it go with the process.
    if (reader.joinable()) {
        std::unique_lock lock(mutex);
        if (ended) {
            lock.unlock();
            reader.join();
        } else {
            reader.detach();
        }
    }
}

void LineChannel::ReadLoop()
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
        arrived.notify_one();
    }
    std::lock_guard lock(mutex);
    ended = true;
    arrived.notify_all();
}

std::optional<std::string> LineChannel::TryPop()
{
    std::lock_guard lock(mutex);
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
}

std::optional<std::string> LineChannel::PopBlocking()
{
    std::unique_lock lock(mutex);
    arrived.wait(lock, [this] { return !lines.empty() || ended; });
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
}

bool LineChannel::Finished() const
{
    std::lock_guard lock(mutex);
    return ended && lines.empty();
}

void LineChannel::Write(const std::string& line)
{
    out << line << '\n';
    out.flush();
}

} // namespace engine
