#pragma once
// Draws a frame: the scene through its cameras, then the UI on top. The GL
// renderer needs a current GL context (SdlPlatform, or HeadlessPlatform with
// offscreenGl); the null renderer serves headless runs and draws nothing.

#include "engine/graphics/Image.h"
#include "engine/graphics/UiDrawList.h"

#include <filesystem>
#include <stdexcept>

namespace engine {

class Scene;

class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the last frame cost, for tests and benchmarks.
struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;
    int meshes = 0;
    // Meshes left out because they lay wholly outside their camera's view.
    int culled = 0;
    int triangles = 0;
    int particles = 0;
    int trails = 0;
    int uiQuads = 0;
    // Pixels the UI drew again (a kept frame redraws only what changed).
    long long uiRedrawnPixels = 0;
    int textureUploads = 0;
    int meshUploads = 0;
    // GL errors seen since the renderer was made; 0 in a healthy run.
    int glErrors = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Every active camera by depth draws the active drawables of the layers
    // in its mask; then the UI quads in order over the whole drawable, which
    // is width x height pixels.
    virtual void Render(const Scene& scene, const UiDrawList& ui, int width, int height) = 0;
    // The frame just rendered, read back before the platform presents it:
    // rows top first, alpha 255. Throws RenderError when there is nothing to read.
    virtual void ReadPixels(Image& out) = 0;
    // ReadPixels written as a PNG file.
    virtual void Screenshot(const std::filesystem::path& file) = 0;
    virtual const RenderStats& Stats() const = 0;
    // Forgets the GPU copy of a picture about to be destroyed, so a new
    // picture at the same address is not mistaken for it.
    virtual void Release(const Image& image) = 0;
};

} // namespace engine
