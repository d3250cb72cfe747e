/*
 * Packs a vertex's position, normal, uv and colour into one 36-byte record. Set fills it on the
 * CPU and SetAttributes describes the same layout to GL, so a changed field must be changed in
 * both, and in shaders reading locations 0 to 3.
 */
#pragma once
// The interleaved vertex meshes and trails are uploaded as (renderer-internal).

#include "engine/core/Math.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <cstdint>

namespace engine {

struct GlVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];

    static std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }
    void Set(Vec3 p, Vec3 n, Vec2 t, Color c)
    {
        position[0] = p.x; position[1] = p.y; position[2] = p.z;
        normal[0] = n.x; normal[1] = n.y; normal[2] = n.z;
        uv[0] = t.x; uv[1] = t.y;
        color[0] = Byte(c.r); color[1] = Byte(c.g); color[2] = Byte(c.b); color[3] = Byte(c.a);
    }

    // Points attributes 0..3 at the bound GL_ARRAY_BUFFER, starting at byte offset.
    static void SetAttributes(std::size_t offset = 0)
    {
        // Each pointer call records the array buffer bound at that moment, so bind the vertex
        // array and buffer first.
        const auto stride = static_cast<GLsizei>(sizeof(GlVertex));
        auto at = [offset](std::size_t field) { return reinterpret_cast<const void*>(offset + field); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(GlVertex, uv)));
        glEnableVertexAttribArray(3);
        // GL_TRUE maps the bytes back to 0..1, undoing the scaling in Byte.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(GlVertex, color)));
    }
};
// 12 + 12 + 8 + 4 bytes, without padding.
static_assert(sizeof(GlVertex) == 36);

} // namespace engine
