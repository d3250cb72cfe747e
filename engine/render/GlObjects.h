/*
 * Pairs GL's create and delete calls with the live counters. A macro writes the array-style pairs;
 * shaders and programs have functions of their own, because GL creates those one at a time and
 * returns the name. A deletion lowers the count for each non-zero name without asking GL whether
 * it still exists, so a name must be deleted only once.
 */
#pragma once
// The renderer's only way to make and delete GL objects (renderer-internal):
// each call is the GL one, counted in LiveGlObjects(). Deleting name 0 is a
// no-op in GL and is not counted either.

#include "engine/render/GlObjectCount.h"

#include <GLES3/gl3.h>

namespace engine::gl {
namespace detail {

// Each comparison adds 0 or 1: names 5, 0, 7 give 2. An n of zero or less gives 0.
inline std::int64_t Named(GLsizei n, const GLuint* ids)
{
    std::int64_t named = 0;
    for (GLsizei i = 0; i < n; ++i) named += ids[i] != 0;
    return named;
}

} // namespace detail

// Token pasting turns GenTextures into the call glGenTextures, while the wrapper keeps the bare
// name inside engine::gl. Generation has to count after the GL call, as the names are not known
// before it.
#define DG_GL_GEN_DELETE(Kind, Gen, Delete)                                                                                            \
    inline void Gen(GLsizei n, GLuint* ids)                                                                                            \
    {                                                                                                                                  \
        gl##Gen(n, ids);                                                                                                               \
        CountGlCreated(GlObjectKind::Kind, detail::Named(n, ids));                                                                     \
    }                                                                                                                                  \
    inline void Delete(GLsizei n, const GLuint* ids)                                                                                   \
    {                                                                                                                                  \
        CountGlDeleted(GlObjectKind::Kind, detail::Named(n, ids));                                                                     \
        gl##Delete(n, ids);                                                                                                            \
    }

DG_GL_GEN_DELETE(Texture, GenTextures, DeleteTextures)
DG_GL_GEN_DELETE(Buffer, GenBuffers, DeleteBuffers)
DG_GL_GEN_DELETE(VertexArray, GenVertexArrays, DeleteVertexArrays)
DG_GL_GEN_DELETE(Framebuffer, GenFramebuffers, DeleteFramebuffers)
DG_GL_GEN_DELETE(Renderbuffer, GenRenderbuffers, DeleteRenderbuffers)
DG_GL_GEN_DELETE(Sampler, GenSamplers, DeleteSamplers)

#undef DG_GL_GEN_DELETE

inline GLuint CreateShader(GLenum type)
{
    // GL returns 0 when it can't create the shader, and then nothing is counted.
    const GLuint id = glCreateShader(type);
    if (id) CountGlCreated(GlObjectKind::Shader, 1);
    return id;
}

inline void DeleteShader(GLuint id)
{
    // GL puts off deleting a shader that is still attached to a program, but the count drops right
    // here.
    if (id) CountGlDeleted(GlObjectKind::Shader, 1);
    glDeleteShader(id);
}

inline GLuint CreateProgram()
{
    const GLuint id = glCreateProgram();
    if (id) CountGlCreated(GlObjectKind::Program, 1);
    return id;
}

inline void DeleteProgram(GLuint id)
{
    // Likewise for a program that is still current: GL frees it later, the count falls now.
    if (id) CountGlDeleted(GlObjectKind::Program, 1);
    glDeleteProgram(id);
}

} // namespace engine::gl
