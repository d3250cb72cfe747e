#pragma once
// Fits the orthographic camera on its node to the screen's shape once, when
// it is created: a screen taller than the portrait design gets a larger
// view, so the visible width stays the design's.

#include "engine/scene/Component.h"

namespace engine {
class ComponentEntry;
}

namespace game {

class CameraAdapt : public engine::Component {
public:
    // The portrait design resolution.
    float width = 640;
    float height = 1136;

    // Template properties "width", "height".
    static void ReadSettings(CameraAdapt& adapt, engine::ComponentEntry& entry);

protected:
    // Throws when its node has no camera.
    void Awake() override;
};

} // namespace game
