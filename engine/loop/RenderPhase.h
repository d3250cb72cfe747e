#pragma once
// Drawing as the last phase of the World's frame: the scene through its
// cameras and the UI's quads on top, then the platform shows the result.

#include "engine/graphics/UiDrawList.h"
#include "engine/world/World.h"

#include <memory>

namespace engine {

class Platform;
class Renderer;

class RenderPhase : public FrameSystem {
public:
    // Registers itself in the World's Render phase until destroyed.
    RenderPhase(World& world, Platform& platform, std::unique_ptr<Renderer> renderer);
    ~RenderPhase() override;
    RenderPhase(const RenderPhase&) = delete;
    RenderPhase& operator=(const RenderPhase&) = delete;

    void Step(float scaledDt, float unscaledDt) override;
    // Renders into the drawable without presenting.
    void Draw();
    Renderer& GetRenderer() { return *renderer; }

private:
    World& world;
    Platform& platform;
    std::unique_ptr<Renderer> renderer;
    UiDrawList drawList;
};

} // namespace engine
