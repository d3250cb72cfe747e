#pragma once
// Outlines (renderer-internal): a mesh drawn again in one flat colour, grown
// about the centre of its box and showing only its back faces, so that
// around the mesh a rim of that colour shows against whatever lies behind.
// It uses the mesh's own vertex array (the positions only).

#include "engine/core/Math.h"
#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

namespace engine {

class GlOutlinePass {
public:
    // The mesh-to-clip matrix of the grown hull: `width` world units more on
    // every side of the box lo..hi (the world matrix's scale is taken into
    // account, so a scaled car keeps the same rim).
    static Mat4 Hull(const Mat4& viewProjection, const Mat4& world, Vec3 lo, Vec3 hi, float width);

    // Draws with the vertex array bound; leaves face culling on the back faces.
    void Draw(GLuint vao, GLsizei indexCount, const Mat4& hull, const Color& color);

private:
    GlProgram program;
    GLint uMvp = -1, uColor = -1;
};

} // namespace engine
