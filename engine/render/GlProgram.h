#pragma once
// A linked GLSL ES 3.00 program (renderer-internal). Throws RenderError with
// the compiler's log when a shader does not build.

#include <GLES3/gl3.h>

#include <string>

namespace engine {

class GlProgram {
public:
    GlProgram() = default;
    GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource);
    ~GlProgram();
    GlProgram(GlProgram&& o) noexcept : id(o.id) { o.id = 0; }
    GlProgram& operator=(GlProgram&& o) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GLuint Id() const { return id; }
    // -1 when the program has no such active uniform.
    GLint Uniform(const char* name) const { return glGetUniformLocation(id, name); }

private:
    GLuint id = 0;
};

} // namespace engine
