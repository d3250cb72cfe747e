#pragma once
// Delayed calls by name ("FirstIn" after 0.7 s), counted in scaled time, so a
// time scale of 0 holds them. A call belongs to an owner (usually the
// component that asked) and is cancelled by owner and name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scheduler {
public:
    Scheduler() { calls.reserve(32); }

    void Invoke(const void* owner, std::string name, float delaySeconds, std::function<void()> call);
    void CancelInvoke(const void* owner, std::string_view name);
    void CancelAll(const void* owner);
    bool IsInvoking(const void* owner, std::string_view name) const;
    std::size_t PendingCount() const { return calls.size(); }

    // Counts scaledDt off every pending call and runs those that are due, in
    // the order they fall due (ties in the order they were asked for).
    void Advance(float scaledDt);

private:
    struct Call {
        const void* owner;
        std::string name;
        double remaining;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Call> calls;
    std::vector<Call> due;
    std::uint64_t nextOrder = 0;
};

} // namespace engine
