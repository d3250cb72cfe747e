#pragma once
// SIGTERM and SIGINT end the game through its quit path, which saves, in
// every mode: windowed, headless, and headless automation, where the main
// thread may be waiting for the next command line when the signal comes.
//
// Both signals are blocked in every thread and taken by one thread of its
// own with sigwait, so what a signal starts is ordinary code rather than a
// signal handler's: it may lock, post to the main thread and wake a reader.

#include <functional>
#include <memory>
#include <utility>

class StopSignals {
public:
    // Construct before any other thread starts: threads inherit the blocked
    // signals of the thread that makes them.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // While the returned scope lives, onStop runs on the signal thread at the
    // first signal, or at once when one came already. Ending the scope puts
    // back the action it replaced, so scopes nest with what they refer to.
    // A moved-from scope puts nothing back.
    class Scope {
    public:
        ~Scope();
        Scope(Scope&& other) noexcept : owner(std::exchange(other.owner, nullptr)), previous(std::move(other.previous)) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;

    private:
        friend class StopSignals;
        Scope(StopSignals& owner, std::function<void()> previous) : owner(&owner), previous(std::move(previous)) {}
        StopSignals* owner;
        std::function<void()> previous;
    };
    [[nodiscard]] Scope OnStop(std::function<void()> onStop);
    bool Requested() const;

private:
    std::function<void()> Replace(std::function<void()> onStop);
    struct State;
    std::unique_ptr<State> state;
};
