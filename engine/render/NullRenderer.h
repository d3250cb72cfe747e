#pragma once
// The renderer of headless runs: walks nothing, draws nothing, costs nothing.

#include "engine/render/Renderer.h"

namespace engine {

class NullRenderer final : public Renderer {
public:
    void Render(const Scene&, const UiDrawList&, int, int) override {}
    // Throws RenderError: there is no framebuffer to read.
    void ReadPixels(Image& out) override;
    void Screenshot(const std::filesystem::path& file) override;
    const RenderStats& Stats() const override { return stats; }
    void Release(const Image&) override {}

private:
    RenderStats stats;
};

} // namespace engine
