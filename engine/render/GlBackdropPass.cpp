/*
 * Paints a camera's backdrop in two draws, tiles first and sky second, with the depth test keeping
 * the sky out of pixels already covered. Draw builds the programs and the tile grid on its first
 * call, then has Set load each program's uniforms from the CameraBackdrop and the view. The grid's
 * vertices stay fixed after that: the vertex shader works out their place from the scroll uniform.
 */
#include "engine/render/GlBackdropPass.h"

#include "engine/render/Camera.h"
#include "engine/render/GlObjects.h"

#include <vector>

namespace engine {
namespace {

// Far below an isometric view a square grid shows as diamonds twice as wide
// as they are tall. Tile space q and the ground w (in tiles) map as
// q = (w.x / 2 + w.y, w.y - w.x / 2), w = (q.x - q.y, (q.x + q.y) / 2).
constexpr int kGrid = 16; // tiles a side: covers a portrait view with room to spare
constexpr float kTileHalf = 0.4f; // of a tile's pitch, so a gap shows between them

constexpr const char* kCommon = R"(#version 300 es
uniform vec2 uExtent;
uniform vec2 uScroll;
uniform float uCell;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform vec4 uTiles;
out vec3 vColor;
// Not clamped: corners lie beyond the view, and only a straight line
// through them interpolates to the right colour inside it.
vec3 Sky(float y) { return mix(uBottom, uTop, y * 0.5 + 0.5); }
)";

// Ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), which cover the whole -1..1 view
// without a vertex buffer.
constexpr const char* kSkyVertex = R"(
void main() {
    // One triangle over the view; the corners come from the vertex id.
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 1.0, 1.0);
    vColor = Sky(corner.y);
}
)";

// Whole tiles of scroll are added to q, so the finite grid stays around the view and only the
// remainder shifts it on screen; the tiles are alike, so the jump does not show. A scroll of s =
// (3, 1) gives floor(2.5, -0.5) = (2, -1), which is w = (3, 0.5) and leaves (0, 0.5).
constexpr const char* kTileVertex = R"(
layout(location = 0) in vec2 aTile;
void main() {
    vec2 s = uScroll / uCell;
    vec2 q = aTile + floor(vec2(s.x * 0.5 + s.y, s.y - s.x * 0.5));
    vec2 w = vec2(q.x - q.y, (q.x + q.y) * 0.5);
    vec2 corner = (w * uCell - uScroll) / uExtent;
    // Just in front of the sky, behind everything else.
    gl_Position = vec4(corner, 0.9999, 1.0);
    // Strongest at the bottom of the view, gone into the haze by three
    // quarters of the way up.
    float fade = clamp((0.5 - corner.y) / 1.5, 0.0, 1.0);
    vColor = mix(Sky(corner.y), uTiles.rgb, uTiles.a * fade * fade);
}
)";

constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

} // namespace

GlBackdropPass::~GlBackdropPass()
{
    if (vao) gl::DeleteVertexArrays(1, &vao);
    if (vertices) gl::DeleteBuffers(1, &vertices);
    if (indices) gl::DeleteBuffers(1, &indices);
}

GlBackdropPass::Uniforms GlBackdropPass::Locate(const GlProgram& p)
{
    return {p.Uniform("uTop"), p.Uniform("uBottom"), p.Uniform("uTiles"), p.Uniform("uExtent"), p.Uniform("uScroll"), p.Uniform("uCell")};
}

void GlBackdropPass::Build()
{
    sky = GlProgram("backdrop sky", (std::string(kCommon) + kSkyVertex).c_str(), kFragment);
    tiles = GlProgram("backdrop tiles", (std::string(kCommon) + kTileVertex).c_str(), kFragment);
    skyUniforms = Locate(sky);
    tileUniforms = Locate(tiles);

    std::vector<float> corners;
    std::vector<GLushort> order;
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j) {
            const float ci = static_cast<float>(i - kGrid / 2), cj = static_cast<float>(j - kGrid / 2);
            // Two floats make a vertex, so this is the index of the tile's first corner. The last
            // of the 256 tiles starts at 1020; a kGrid above 128 would overflow GLushort.
            const auto base = static_cast<GLushort>(corners.size() / 2);
            corners.insert(corners.end(), {ci - kTileHalf, cj - kTileHalf, ci + kTileHalf, cj - kTileHalf, ci + kTileHalf, cj + kTileHalf, ci - kTileHalf, cj + kTileHalf});
            order.insert(order.end(), {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2), base, static_cast<GLushort>(base + 2), static_cast<GLushort>(base + 3)});
        }
    indexCount = static_cast<GLsizei>(order.size());
    gl::GenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    gl::GenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl::GenBuffers(1, &indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(order.size() * sizeof(GLushort)), order.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

// glUniform writes to the program in use, so the program that u was located in must be bound
// first.
void GlBackdropPass::Set(const Uniforms& u, const CameraBackdrop& b, float halfWidth, float halfHeight, float scrollRight, float scrollUp) const
{
    glUniform3f(u.top, b.top.r, b.top.g, b.top.b);
    glUniform3f(u.bottom, b.bottom.r, b.bottom.g, b.bottom.b);
    glUniform4f(u.tiles, b.tiles.r, b.tiles.g, b.tiles.b, b.tiles.a);
    glUniform2f(u.extent, halfWidth, halfHeight);
    // With a parallax of 0.3, a camera 10 units along its right axis scrolls the tiles by 3.
    glUniform2f(u.scroll, scrollRight * b.parallax, scrollUp * b.parallax);
    // The tile shader divides by uCell, so zero and negative sizes become 0.01.
    glUniform1f(u.cell, b.tileSize > 0.01f ? b.tileSize : 0.01f);
}

void GlBackdropPass::Draw(const CameraBackdrop& b, float halfWidth, float halfHeight, float scrollRight, float scrollUp)
{
    if (!sky.Id()) Build();
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1, the far plane: GL_LESS would reject it against a buffer cleared to
    // 1.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    if (b.tiles.a > 0) {
        // The tiles write depth, so the sky then skips their pixels.
        glDepthMask(GL_TRUE);
        glUseProgram(tiles.Id());
        Set(tileUniforms, b, halfWidth, halfHeight, scrollRight, scrollUp);
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    // The sky is tested against depth but does not write it. Writes go back on at the end, since
    // clearing the depth buffer obeys this mask too.
    glDepthMask(GL_FALSE);
    glUseProgram(sky.Id());
    Set(skyUniforms, b, halfWidth, halfHeight, scrollRight, scrollUp);
    glBindVertexArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

} // namespace engine
