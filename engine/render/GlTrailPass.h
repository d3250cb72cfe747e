#pragma once
// Trails as triangle strips rebuilt for each camera (renderer-internal):
// a ribbon facing the camera depends on where the camera is.

#include "engine/render/GlStreamBuffer.h"
#include "engine/render/GlVertex.h"
#include "engine/render/RenderQueue.h"

#include <vector>

namespace engine {

class GlTrailPass {
public:
    GlTrailPass();
    ~GlTrailPass();
    GlTrailPass(const GlTrailPass&) = delete;
    GlTrailPass& operator=(const GlTrailPass&) = delete;

    // Builds and uploads the strips of the trails this camera sees (visible[i]
    // for queue.trails[i]). Returns how many have something to draw.
    int Build(const RenderQueue& queue, const std::vector<bool>& visible, Vec3 cameraPosition);
    int VertexCount(std::size_t trail) const { return ranges[trail].count; }
    // Draws one strip with whatever program and uniforms are bound.
    void Draw(std::size_t trail) const;

private:
    struct Range {
        int first = 0;
        int count = 0;
    };
    GLuint vao = 0;
    GlStreamBuffer buffer;
    std::vector<GlVertex> scratch;
    std::vector<Range> ranges;
};

} // namespace engine
