#include "engine/core/JobGate.h"

namespace engine {

void JobGate::Started()
{
    std::lock_guard lock(mutex);
    ++out;
}

void JobGate::Finished()
{
    std::lock_guard lock(mutex);
    // Called on workers, where a throw would end the process: an unmatched
    // call is ignored.
    if (out == 0) return;
    if (--out == 0) idle.notify_all();
}

void JobGate::Await()
{
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return out == 0; });
}

std::size_t JobGate::Out() const
{
    std::lock_guard lock(mutex);
    return out;
}

} // namespace engine
