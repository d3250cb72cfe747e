/*
 * Draws particle systems as instanced quads from one shared buffer. Pack flattens the queue's
 * particles into scratch, notes each system's slice in ranges and uploads the lot. Draw uses one
 * index for both ranges and the queue, so it must be given the queue that Pack last saw,
 * unchanged. The vertex array holds the fixed corners, while its per-instance attributes are
 * pointed at a slice for each draw.
 */
#include "engine/render/GlParticlePass.h"

#include "engine/render/GlObjects.h"
#include "engine/render/GlShaders.h"
#include "engine/render/GlVertex.h"
#include "engine/render/ParticleSystem.h"

#include <cstddef>

namespace engine {

GlParticlePass::GlParticlePass() : program("particles", glsl::kParticleVertex, glsl::kParticleFragment)
{
    uViewProjection = program.Uniform("uViewProjection");
    uModel = program.Uniform("uModel");
    uRight = program.Uniform("uRight");
    uUp = program.Uniform("uUp");
    uTexture = program.Uniform("uTexture");
    uColor = program.Uniform("uColor");
    uBlend = program.Uniform("uBlend");

    // A unit square about zero, in strip order: corners 0, 1, 2 and 1, 2, 3 form its two
    // triangles.
    const float quad[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    gl::GenVertexArrays(1, &vao);
    gl::GenBuffers(1, &corners);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    // Divisor 1 moves this attribute on once per particle instead of once per corner. Its pointer
    // is left to Draw, since the offset depends on the system.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    scratch.reserve(4096);
    ranges.reserve(32);
}

GlParticlePass::~GlParticlePass()
{
    gl::DeleteVertexArrays(1, &vao);
    gl::DeleteBuffers(1, &corners);
}

void GlParticlePass::Pack(const RenderQueue& queue)
{
    scratch.clear();
    ranges.clear();
    for (const auto& item : queue.particles) {
        const ParticleSystem& system = *item.component;
        // An empty system gets a range too, which keeps ranges in step with the queue: 3, 0 and 5
        // particles give (0, 3), (3, 0) and (3, 5).
        Range r{static_cast<int>(scratch.size()), 0};
        for (const ParticleSystem::Particle& p : system.Particles()) {
            const Color c = system.CurrentColor(p);
            Instance inst{{p.position.x, p.position.y, p.position.z, system.CurrentSize(p)},
                          {GlVertex::Byte(c.r), GlVertex::Byte(c.g), GlVertex::Byte(c.b), GlVertex::Byte(c.a)}};
            scratch.push_back(inst);
        }
        r.count = static_cast<int>(scratch.size()) - r.first;
        ranges.push_back(r);
    }
    // With no particles at all the old buffer contents stay, but every count is 0 and Draw returns
    // before using them.
    if (!scratch.empty()) instances.Fill(scratch.data(), scratch.size() * sizeof(Instance));
}

void GlParticlePass::Draw(const RenderQueue& queue, std::size_t system, const Mat4& viewProjection, Vec3 cameraRight, Vec3 cameraUp,
                          GlTextureCache& textures)
{
    const Range r = ranges[system];
    if (r.count == 0) return;
    const auto& item = queue.particles[system];
    const ParticleSystem& ps = *item.component;
    const Material& m = ps.material;
    // Local particles move with their object through its world matrix; the others are drawn at
    // their positions as stored.
    const Mat4 model = ps.simulationSpace == ParticleSpace::Local ? item.world : Mat4::Identity();

    glUseProgram(program.Id());
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, viewProjection.m);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, model.m);
    glUniform3f(uRight, cameraRight.x, cameraRight.y, cameraRight.z);
    glUniform3f(uUp, cameraUp.x, cameraUp.y, cameraUp.z);
    glUniform4f(uColor, m.color.r, m.color.g, m.color.b, m.color.a);
    // Every mode but Additive is sent as 1, Opaque included.
    glUniform1i(uBlend, m.blend == BlendMode::Additive ? 2 : 1);
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m.texture ? textures.Get(m.texture).id : textures.SoftDot());

    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, instances.Id());
    // GLES 3.0 draws have no first-instance argument, so the slice is chosen by byte offset. An
    // Instance takes 20 bytes: a slice starting at 3 has its centres from byte 60 and its colours
    // from byte 76. The pointer calls record the buffer bound at that moment, so the bind above
    // must come first.
    const std::size_t base = static_cast<std::size_t>(r.first) * sizeof(Instance);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<const void*>(base + offsetof(Instance, centerSize)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Instance), reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    // Culling stays off and this program stays bound afterwards, so a caller that caches GL state
    // must forget it, as the renderer does with ForgetBindings.
    glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.count);
    glBindVertexArray(0);
}

} // namespace engine
