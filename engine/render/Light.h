#pragma once
// The scene's sun: one directional light shining along its node's forward
// (+Z), plus the ambient light that reaches every lit surface. The first
// active Light the renderer finds is used. Without one, lit materials show
// their plain colour (ambient white).

#include "engine/core/Math.h"
#include "engine/render/RenderComponent.h"

namespace engine {

class Light final : public RenderComponent {
public:
    Light() : RenderComponent(RenderKind::Light) {}

    Color color = Color::White();
    float intensity = 1;
    Color ambient{0.4f, 0.4f, 0.4f, 1};
};

} // namespace engine
