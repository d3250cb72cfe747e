#pragma once
// Diamonds paid on a screen fly to its diamond counter: the pictures burst
// out around where the award is shown, then fly one after another into the
// counter and vanish there. The pictures are the node's own children,
// declared in the screen's template, so a flight makes nothing new.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <vector>

namespace engine {
class Node;
} // namespace engine

namespace game {

class FlyDiamonds : public engine::Component {
public:
    // Seconds each diamond flies, and the gap between two diamonds' starts.
    float flySeconds = 0.8f;
    float stagger = 0.07f;
    // Share of a diamond's flight spent bursting out.
    float burstShare = 0.3f;

    // Starts a flight of `count` diamonds (at most as many as the node has
    // pictures) from the centre of `from` to the centre of `to`, read anew
    // every frame, so a layout still settling is followed.
    void Launch(const engine::Node& from, const engine::Node& to, int count);
    // Hides every diamond at once.
    void Stop();
    bool Flying() const { return flying; }
    // Diamonds on the way now.
    int Shown() const;
    // The flight's length from launch to the last diamond's landing.
    float Seconds() const;

protected:
    void Update(float dt) override;

private:
    void Place();

    std::vector<engine::NodeHandle> gems;
    engine::NodeHandle fromNode;
    engine::NodeHandle toNode;
    std::size_t count = 0;
    float elapsed = 0;
    bool flying = false;
};

} // namespace game
