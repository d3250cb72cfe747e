#pragma once
// A value that arrives later, and what to do with it then. The game's
// asynchronous steps (the storage start-up, cloud requests) hand out Tasks;
// the steps that wait for them chain continuations with Then. Completion
// happens on the main thread (workers post it there through the
// MainThreadQueue), so continuations run on the main thread too, right when
// the task completes, or at once when Then is called on a finished task.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

template <typename T>
class Task {
public:
    using Continuation = std::function<void(const Task&)>;

    Task() : state(std::make_shared<State>()) {}

    static Task FromValue(T value)
    {
        Task t;
        t.Complete(std::move(value));
        return t;
    }
    static Task FromError(std::exception_ptr error)
    {
        Task t;
        t.Fail(std::move(error));
        return t;
    }

    bool IsDone() const { return state->value.has_value() || state->error; }
    bool HasError() const { return static_cast<bool>(state->error); }
    std::exception_ptr Error() const { return state->error; }
    // The value; rethrows the task's error; throws std::logic_error while pending.
    const T& Get() const
    {
        if (state->error) std::rethrow_exception(state->error);
        if (!state->value) throw std::logic_error("Task::Get(): the task has not completed yet");
        return *state->value;
    }

    void Complete(T value)
    {
        if (IsDone()) throw std::logic_error("Task::Complete(): the task has already completed");
        state->value.emplace(std::move(value));
        RunContinuations();
    }
    void Fail(std::exception_ptr error)
    {
        if (IsDone()) throw std::logic_error("Task::Fail(): the task has already completed");
        state->error = error ? std::move(error) : std::make_exception_ptr(std::runtime_error("Task failed"));
        RunContinuations();
    }

    // Runs next with this task once it is done (now, if it already is).
    void Then(Continuation next) const
    {
        if (IsDone()) {
            next(*this);
            return;
        }
        state->continuations.push_back(std::move(next));
    }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<Continuation> continuations;
    };

    void RunContinuations()
    {
        auto pending = std::move(state->continuations);
        state->continuations.clear();
        for (auto& next : pending) next(*this);
    }

    std::shared_ptr<State> state;
};

} // namespace engine
