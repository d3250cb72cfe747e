#pragma once
// A camera's backdrop (renderer-internal), drawn after the opaque meshes so
// it fills only what they left (llvmpipe tests depth before shading): first
// the tiles far below, a fixed grid of diamonds that the vertex stage moves
// with the camera, then the sky, one triangle over the whole view on the far
// plane. Every fragment only writes its interpolated colour: on llvmpipe a
// per-pixel pattern over the whole view cost several milliseconds a frame.

#include "engine/render/GlProgram.h"

#include <GLES3/gl3.h>

namespace engine {

struct CameraBackdrop;

class GlBackdropPass {
public:
    GlBackdropPass() = default;
    ~GlBackdropPass();
    GlBackdropPass(const GlBackdropPass&) = delete;
    GlBackdropPass& operator=(const GlBackdropPass&) = delete;

    // halfWidth, halfHeight: half the view in world units; scrollRight,
    // scrollUp: the camera's position along its own right and up axes.
    void Draw(const CameraBackdrop& backdrop, float halfWidth, float halfHeight, float scrollRight, float scrollUp);

private:
    struct Uniforms {
        GLint top = -1, bottom = -1, tiles = -1, extent = -1, scroll = -1, cell = -1;
    };
    void Build();
    static Uniforms Locate(const GlProgram& p);
    void Set(const Uniforms& u, const CameraBackdrop& b, float halfWidth, float halfHeight, float scrollRight, float scrollUp) const;

    GlProgram sky, tiles;
    Uniforms skyUniforms, tileUniforms;
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
};

} // namespace engine
