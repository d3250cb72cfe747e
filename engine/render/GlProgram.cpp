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

GLuint Compile(const std::string& name, GLenum type, const char* source)
{
    const GLuint shader = gl::CreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = ShaderLog(shader);
        gl::DeleteShader(shader);
        throw RenderError("GlProgram::GlProgram(): " + std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader of '" + name +
                          "' does not compile: " + log);
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(const std::string& name, const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        gl::DeleteShader(vs);
        throw;
    }
    id = gl::CreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(id, static_cast<GLsizei>(text.size()), nullptr, text.data());
        gl::DeleteProgram(id);
        id = 0;
        throw RenderError("GlProgram::GlProgram(): program '" + name + "' does not link: " + text.data());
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
