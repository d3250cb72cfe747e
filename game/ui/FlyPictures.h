#pragma once
// Money paid on a screen flies to its counter (the result screen's diamonds,
// the reward box's gold, diamonds or energy): the pictures burst out around
// where the award is shown, then fly one after another into the counter and
// vanish there. The pictures are the node's own children, declared in the
// screen's template, so a flight makes nothing new.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <vector>

namespace engine {
class Node;
struct Sprite;
} // namespace engine

namespace game {

class FlyPictures : public engine::Component {
public:
    // Seconds each picture flies, and the gap between two pictures' starts.
    float flySeconds = 0.8f;
    float stagger = 0.07f;
    // Share of a picture's flight spent bursting out.
    float burstShare = 0.3f;

    // Starts a flight of `count` pictures (at most as many as the node has
    // pictures) from the centre of `from` to the centre of `to`, read anew
    // every frame, so a layout still settling is followed.
    void Launch(const engine::Node& from, const engine::Node& to, int count);
    // Hides every picture at once.
    void Stop();
    // Every picture shows this sprite from now on (what the award is).
    void SetSprite(const engine::Sprite* sprite);
    bool Flying() const { return flying; }
    // Pictures on the way now.
    int Shown() const;
    // The flight's length from launch to the last picture's landing.
    float Seconds() const;

protected:
    void Update(float dt) override;

private:
    void Gather();
    void Place();

    std::vector<engine::NodeHandle> gems;
    engine::NodeHandle fromNode;
    engine::NodeHandle toNode;
    std::size_t count = 0;
    float elapsed = 0;
    bool flying = false;
};

} // namespace game
