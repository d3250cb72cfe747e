/*
 * Fills a reused UI draw list and hands it to the renderer with the scene; Step then presents,
 * while a direct Draw leaves the result unshown.
 */
#include "engine/loop/RenderPhase.h"

#include "engine/gui/UiSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace engine {

RenderPhase::RenderPhase(World& w, Platform& p, std::unique_ptr<Renderer> r)
    : world(w), platform(p), renderer(std::move(r))
{
    // Sized for the garage's busiest screen, so drawing never grows it.
    drawList.quads.reserve(1024);
    world.AddSystem(FramePhase::Render, *this);
}

// Unregisters before the members go, so the World cannot step a phase without its renderer.
RenderPhase::~RenderPhase() { world.RemoveSystem(*this); }

void RenderPhase::Step(float, float)
{
    Draw();
    platform.Present();
}

void RenderPhase::Draw()
{
    const auto size = platform.DrawableSize();
    drawList.Clear();
    if (auto* ui = world.FindService<UiSystem>()) ui->BuildDrawList(drawList);
    renderer->Render(world.GetScene(), drawList, size.width, size.height);
}

} // namespace engine
