/*
 * Delayed calls sit in one unsorted list, each with its seconds left and a rising order number.
 * Cancelling and querying scan it by owner address and name. Advance counts time off it, then
 * sorts and runs the expired calls from a second list.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

void Scheduler::Invoke(const void* owner, std::string name, float delaySeconds, std::function<void()> call)
{
    calls.push_back({owner, std::move(name), delaySeconds, nextOrder++, std::move(call)});
}

void Scheduler::CancelInvoke(const void* owner, std::string_view name)
{
    std::erase_if(calls, [&](const Call& c) { return c.owner == owner && c.name == name; });
}

void Scheduler::CancelAll(const void* owner)
{
    std::erase_if(calls, [&](const Call& c) { return c.owner == owner; });
}

bool Scheduler::IsInvoking(const void* owner, std::string_view name) const
{
    return std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.owner == owner && c.name == name; });
}

void Scheduler::Advance(float scaledDt)
{
    if (calls.empty()) return;
    for (Call& c : calls) c.remaining -= scaledDt;
    // Move the due calls out first: a call may schedule or cancel others.
    for (auto it = calls.begin(); it != calls.end();) {
        if (it->remaining <= 0) {
            due.push_back(std::move(*it));
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty()) return;
    // The most overdue runs first: after a step of 0.5, delays of 0.2 and 0.4 stand at -0.3 and
    // -0.1.
    std::stable_sort(due.begin(), due.end(), [](const Call& a, const Call& b) {
        return a.remaining != b.remaining ? a.remaining < b.remaining : a.order < b.order;
    });
    // A call scheduled from here joins calls, not due, so even a zero delay waits for the next
    // Advance.
    for (Call& c : due) c.fn();
    due.clear();
}

} // namespace engine
