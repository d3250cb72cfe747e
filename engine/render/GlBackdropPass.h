#pragma once
// A camera's backdrop (renderer-internal): one triangle over the whole
// viewport, drawn after the clear with depth off, so everything the camera
// draws lands in front of it.

#include "engine/core/Math.h"
#include "engine/render/GlProgram.h"

namespace engine {

struct CameraBackdrop;

class GlBackdropPass {
public:
    // halfExtent: half the view's width and height in world units;
    // scroll: the camera's position along its own right and up axes.
    void Draw(const CameraBackdrop& backdrop, float halfWidth, float halfHeight, float scrollRight, float scrollUp);

private:
    void Build();

    GlProgram program;
    GLint uTop = -1, uBottom = -1, uTiles = -1, uExtent = -1, uScroll = -1, uCell = -1;
};

} // namespace engine
