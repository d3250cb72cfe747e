#include "engine/render/GlProgram.h"

#include "engine/render/GlObjects.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {
namespace {

std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = gl::CreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Why a program did not link: one of its shaders did not compile, or the
// linker says so.
std::string LinkFailure(const std::string& name, GLuint program, GLuint vs, GLuint fs)
{
    for (const GLuint shader : {vs, fs}) {
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
            return "GlProgram::GlProgram(): " + std::string(shader == vs ? "vertex" : "fragment") + " shader of '" + name +
                   "' does not compile: " + ShaderLog(shader);
    }
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1));
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return "GlProgram::GlProgram(): program '" + name + "' does not link: " + text.data();
}

} // namespace

// Only the link status is asked for, and a shader's own status only when
// the link failed: each question waits for the driver to finish (in a
// browser, a round trip to its GPU process), and one wait lets both
// shaders compile at once.
GlProgram::GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    id = gl::CreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    std::string failure;
    if (!ok) failure = LinkFailure(name, id, vs, fs);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    if (!ok) {
        gl::DeleteProgram(id);
        id = 0;
        throw RenderError(failure);
    }
}

GlProgram::~GlProgram()
{
    if (id) gl::DeleteProgram(id);
}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept
{
    if (this != &o) {
        if (id) gl::DeleteProgram(id);
        id = o.id;
        o.id = 0;
    }
    return *this;
}

} // namespace engine
