#pragma once
// Streaks that rush out from the middle of the screen towards its edges
// while a nitro burn runs, so the burst of speed is felt and not only read
// off the car. They fade in as the burn starts and out after it ends, keep
// clear of the middle where the car is, and change nothing of the race.
// The streaks are the children of one template node, so a burn makes
// nothing new.

#include <vector>

#include "engine/scene/NodeHandle.h"

namespace engine {
class Node;
class RectTransform;
class UiImage;
} // namespace engine

namespace game {

class SpeedLines {
public:
    // Seconds the streaks take to fade in or out; seconds one streak takes
    // from its start to the edge.
    static constexpr float kFadeSeconds = 0.25f;
    static constexpr float kRushSeconds = 0.42f;

    // "speedLines": every child is one streak (an image whose long side is
    // its width). Throws when a child has no image.
    void Bind(engine::Node& lines);

    // One frame: burning says whether the streaks should show.
    void Step(float dt, bool burning);
    // Gone at once (a race torn down mid-burn).
    void Hide();

    // 0 when hidden, 1 at full strength.
    float Strength() const { return strength; }
    bool Bound() const { return root != nullptr; }

private:
    struct Streak {
        engine::NodeHandle node;
        engine::UiImage* image = nullptr;
        // Direction from the middle, radians, and where in its rush it starts.
        float angle = 0;
        float offset = 0;
        float alpha = 1;
    };

    void Place();

    engine::NodeHandle root;
    engine::RectTransform* rootRect = nullptr;
    std::vector<Streak> streaks;
    float strength = 0;
    float clock = 0;
};

} // namespace game
