#include "engine/render/GlBackdropPass.h"

#include "engine/render/Camera.h"

#include <GLES3/gl3.h>

namespace engine {
namespace {

// The corners come from the vertex id: no buffer, no attribute.
constexpr const char* kVertex = R"(#version 300 es
uniform vec2 uExtent;
uniform vec2 uScroll;
uniform float uCell;
out float vHeight;
out vec2 vTile;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
    vHeight = corner.y * 0.5 + 0.5;
    // Far below an isometric view, a square grid shows as diamonds twice as
    // wide as they are tall.
    vec2 world = (corner * uExtent + uScroll) / uCell;
    vTile = vec2(world.x * 0.5 + world.y, world.y - world.x * 0.5);
}
)";

constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in float vHeight;
in vec2 vTile;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform vec4 uTiles;
out vec4 fragColor;
void main() {
    vec3 sky = mix(uBottom, uTop, vHeight);
    vec2 d = abs(fract(vTile) - 0.5);
    float inside = step(max(d.x, d.y), 0.40);
    float show = uTiles.a * (1.0 - vHeight) * (1.0 - vHeight);
    fragColor = vec4(mix(sky, uTiles.rgb, inside * show), 1.0);
}
)";

} // namespace

void GlBackdropPass::Build()
{
    program = GlProgram("backdrop", kVertex, kFragment);
    uTop = program.Uniform("uTop");
    uBottom = program.Uniform("uBottom");
    uTiles = program.Uniform("uTiles");
    uExtent = program.Uniform("uExtent");
    uScroll = program.Uniform("uScroll");
    uCell = program.Uniform("uCell");
}

void GlBackdropPass::Draw(const CameraBackdrop& b, float halfWidth, float halfHeight, float scrollRight, float scrollUp)
{
    if (!program.Id()) Build();
    glUseProgram(program.Id());
    glUniform3f(uTop, b.top.r, b.top.g, b.top.b);
    glUniform3f(uBottom, b.bottom.r, b.bottom.g, b.bottom.b);
    glUniform4f(uTiles, b.tiles.r, b.tiles.g, b.tiles.b, b.tiles.a);
    glUniform2f(uExtent, halfWidth, halfHeight);
    glUniform2f(uScroll, scrollRight * b.parallax, scrollUp * b.parallax);
    glUniform1f(uCell, b.tileSize > 0.01f ? b.tileSize : 0.01f);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
}

} // namespace engine
