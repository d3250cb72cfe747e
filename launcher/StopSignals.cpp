#include "launcher/StopSignals.h"

#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

struct StopSignals::State {
    sigset_t signals{};
    std::mutex mutex;
    std::function<void()> onStop;
    std::atomic<bool> requested{false};
    std::atomic<bool> closing{false};
    std::thread waiter;

    void Wait()
    {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) continue;
            if (closing) return;
            std::lock_guard lock(mutex);
            // Only the first signal stops the game; later ones find it stopping.
            if (requested.exchange(true)) continue;
            if (onStop) onStop();
        }
    }
};

// A page gets no signals (and has no thread to wait for them on): closing it
// is the page's pause, which saves.
StopSignals::StopSignals() : state(std::make_unique<State>())
{
#if !defined(__EMSCRIPTEN__)
    sigemptyset(&state->signals);
    sigaddset(&state->signals, SIGTERM);
    sigaddset(&state->signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &state->signals, nullptr);
    state->waiter = std::thread([s = state.get()] { s->Wait(); });
#endif
}

StopSignals::~StopSignals()
{
#if !defined(__EMSCRIPTEN__)
    state->closing = true;
    pthread_kill(state->waiter.native_handle(), SIGTERM);
    state->waiter.join();
#endif
}

std::function<void()> StopSignals::Replace(std::function<void()> onStop)
{
    std::lock_guard lock(state->mutex);
    std::swap(state->onStop, onStop);
    if (state->requested && state->onStop) state->onStop();
    return onStop;
}

StopSignals::Scope StopSignals::OnStop(std::function<void()> onStop) { return Scope(*this, Replace(std::move(onStop))); }

StopSignals::Scope::~Scope()
{
    if (owner) owner->Replace(std::move(previous));
}

bool StopSignals::Requested() const { return state->requested; }
