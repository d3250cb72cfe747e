/*
 * Draws a mesh's enlarged back faces in a flat colour. Hull works out the matrix without touching
 * GL, and its result is passed to Draw, which builds the program at its first call and keeps it.
 */
#include "engine/render/GlOutlinePass.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Location 0 must be the position in the vertex array given to Draw.
constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPosition, 1.0); }
)";

constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = vec4(uColor.rgb, 1.0); }
)";

// The length of a column is the world scale along that mesh axis, whatever the rotation.
float AxisLength(const Mat4& m, int column)
{
    const float* c = m.m + column * 4;
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

} // namespace

Mat4 GlOutlinePass::Hull(const Mat4& viewProjection, const Mat4& world, Vec3 lo, Vec3 hi, float width)
{
    const Vec3 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const float extent[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    float grow[3];
    for (int i = 0; i < 3; ++i) {
        // The width in mesh units along this axis, then as a factor of its extent.
        const float scale = std::max(AxisLength(world, i), 1e-6f);
        // With width 0.1, scale 2 and extent 1 the factor is 1.1: 0.05 mesh units more per side,
        // or 0.1 in the world. A flat axis keeps factor 1, which avoids dividing by almost zero.
        grow[i] = extent[i] > 1e-6f ? 1.0f + 2.0f * width / (scale * extent[i]) : 1.0f;
    }
    Mat4 grown; // about the centre: translate(c) * scale(g) * translate(-c)
    grown.m[0] = grow[0];
    grown.m[5] = grow[1];
    grown.m[10] = grow[2];
    // Keeps the centre in place: for centre 3 and factor 1.5 this is -1.5, and 3 * 1.5 - 1.5 = 3.
    grown.m[12] = centre.x * (1 - grow[0]);
    grown.m[13] = centre.y * (1 - grow[1]);
    grown.m[14] = centre.z * (1 - grow[2]);
    return viewProjection * world * grown;
}

void GlOutlinePass::Draw(GLuint vao, GLsizei indexCount, const Mat4& hull, const Color& color)
{
    if (!program.Id()) {
        program = GlProgram("outline", kVertex, kFragment);
        uMvp = program.Uniform("uMvp");
        uColor = program.Uniform("uColor");
    }
    glUseProgram(program.Id());
    glUniformMatrix4fv(uMvp, 1, GL_FALSE, hull.m);
    glUniform4f(uColor, color.r, color.g, color.b, color.a);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glCullFace(GL_BACK);
}

} // namespace engine
