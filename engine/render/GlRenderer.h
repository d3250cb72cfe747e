#pragma once
// The OpenGL ES 3.0 renderer. Make it once a GL context is current (the
// platform's window or offscreen context) and use it on that thread only.
// A warm frame (no new meshes, pictures or larger particle counts than seen
// before) allocates no memory.

#include "engine/render/Renderer.h"

#include <memory>
#include <string>

namespace engine {

class GlRenderer final : public Renderer {
public:
    // Throws RenderError when no GL context is current or a shader fails to build.
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Render(const Scene& scene, const UiDrawList& ui, int width, int height) override;
    void ReadPixels(Image& out) override;
    void Screenshot(const std::filesystem::path& file) override;
    const RenderStats& Stats() const override;
    void Release(const Image& image) override;

    // Off: every frame is drawn whole, cameras and UI, even over an opaque
    // background (the reference the kept frames are checked against).
    void SetKeepFrames(bool on);

    // "renderer / version" as the driver reports them, for the start-up log.
    std::string DriverInfo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
