#pragma once
// Particles as instanced camera-facing quads (renderer-internal). Every
// system's live particles are packed into one instance buffer per frame;
// each camera then draws each visible system from its slice.

#include "engine/render/GlProgram.h"
#include "engine/render/GlStreamBuffer.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/RenderQueue.h"

#include <cstdint>
#include <vector>

namespace engine {

class GlParticlePass {
public:
    GlParticlePass();
    ~GlParticlePass();
    GlParticlePass(const GlParticlePass&) = delete;
    GlParticlePass& operator=(const GlParticlePass&) = delete;

    // Once per frame, before any camera draws.
    void Pack(const RenderQueue& queue);
    int Count(std::size_t system) const { return ranges[system].count; }
    // Draws system number `system` of the queue; blend state is the caller's.
    void Draw(const RenderQueue& queue, std::size_t system, const Mat4& viewProjection, Vec3 cameraRight, Vec3 cameraUp,
              GlTextureCache& textures);

private:
    struct Instance {
        float centerSize[4];
        std::uint8_t color[4];
    };
    struct Range {
        int first = 0;
        int count = 0;
    };

    GlProgram program;
    GLint uViewProjection = -1, uModel = -1, uRight = -1, uUp = -1, uTexture = -1, uColor = -1, uBlend = -1;
    GLuint vao = 0;
    GLuint corners = 0;
    GlStreamBuffer instances;
    std::vector<Instance> scratch;
    std::vector<Range> ranges;
};

} // namespace engine
