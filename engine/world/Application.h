#pragma once
// The app's life as the game sees it: going to the background and back
// (pause), and quitting. The platform reports these; components listen.
// Quitting is asked for here and carried out by the frame loop, which tells
// the listeners first so they can save.

#include "engine/core/InputEvent.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace engine {

class Application {
public:
    using PauseListener = std::function<void(bool paused)>;
    using QuitListener = std::function<void()>;

    // Returns a handle for RemoveListener.
    std::size_t AddPauseListener(PauseListener listener) { return Add(pauseListeners, std::move(listener)); }
    std::size_t AddQuitListener(QuitListener listener) { return Add(quitListeners, std::move(listener)); }
    void RemoveListener(std::size_t handle)
    {
        for (auto& l : pauseListeners)
            if (l.handle == handle) l.fn = nullptr;
        for (auto& l : quitListeners)
            if (l.handle == handle) l.fn = nullptr;
    }

    // The platform's pause and resume; repeated reports of the same state are dropped.
    void SetPaused(bool value)
    {
        if (value == paused) return;
        paused = value;
        for (std::size_t i = 0; i < pauseListeners.size(); ++i)
            if (pauseListeners[i].fn) pauseListeners[i].fn(value);
    }
    bool Paused() const { return paused; }

    // The back key (Escape on the desktop) went down this frame; the frame
    // loop sets it before the frame's steps and clears it after.
    void SetBackPressed(bool value) { backPressed = value; }
    bool BackPressed() const { return backPressed; }

    // Keys that went down or up this frame; the frame loop clears and sets
    // them with the back key.
    void ClearKeys()
    {
        keysPressed.fill(false);
        keysReleased.fill(false);
    }
    void SetKeyPressed(KeyCode key) { keysPressed[static_cast<std::size_t>(key)] = true; }
    void SetKeyReleased(KeyCode key) { keysReleased[static_cast<std::size_t>(key)] = true; }
    bool KeyPressed(KeyCode key) const { return keysPressed[static_cast<std::size_t>(key)]; }
    bool KeyReleased(KeyCode key) const { return keysReleased[static_cast<std::size_t>(key)]; }

    // Asks the frame loop to end after the current frame.
    void RequestQuit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    // The frame loop calls this once, just before it ends.
    void NotifyQuit()
    {
        if (quitNotified) return;
        quitNotified = true;
        for (std::size_t i = 0; i < quitListeners.size(); ++i)
            if (quitListeners[i].fn) quitListeners[i].fn();
    }

private:
    template <typename F>
    struct Entry {
        std::size_t handle;
        F fn;
    };
    template <typename F>
    std::size_t Add(std::vector<Entry<F>>& list, F fn)
    {
        list.push_back({++lastHandle, std::move(fn)});
        return lastHandle;
    }

    std::vector<Entry<PauseListener>> pauseListeners;
    std::vector<Entry<QuitListener>> quitListeners;
    std::size_t lastHandle = 0;
    bool paused = false;
    bool backPressed = false;
    std::array<bool, kKeyCodeCount> keysPressed{};
    std::array<bool, kKeyCodeCount> keysReleased{};
    bool quitRequested = false;
    bool quitNotified = false;
};

} // namespace engine
