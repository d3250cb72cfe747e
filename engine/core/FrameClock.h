#pragma once
// The engine's frame time: unscaled and scaled seconds of the current frame,
// the time scale (0 freezes everything that counts scaled time) and the time
// since start.

#include <cstdint>

namespace engine {

class FrameClock {
public:
    // Starts a new frame that lasted unscaledDt real seconds.
    void Advance(float unscaledDt)
    {
        unscaledDeltaTime = unscaledDt;
        deltaTime = unscaledDt * timeScale;
        unscaledTime += unscaledDt;
        time += deltaTime;
        ++frameCount;
    }

    float DeltaTime() const { return deltaTime; }
    float UnscaledDeltaTime() const { return unscaledDeltaTime; }
    float TimeScale() const { return timeScale; }
    // Takes effect from the next frame on.
    void SetTimeScale(float scale) { timeScale = scale < 0 ? 0 : scale; }
    double Time() const { return time; }
    double UnscaledTime() const { return unscaledTime; }
    std::int64_t FrameCount() const { return frameCount; }

private:
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    std::int64_t frameCount = 0;
};

} // namespace engine
