/*
 * Builds the mesh shader's variants on demand and sends them uniforms. Use picks the slot for a
 * variant, compiles it if empty, binds it and hands over the light when the program's serial is
 * behind. The setters write through current, so a Use must come before them, also after Forget,
 * which leaves current null. SetLight only stores values: a program receives them at its next Use.
 */
#include "engine/render/GlMeshPrograms.h"

#include "engine/render/GlShaders.h"

#include <string>

namespace engine {

// GL keeps uniform values per program, so what was last sent is remembered here and not once for
// all. A lastLit of -1 equals neither 0 nor 1, so the first SetLit sends; a lightSerial of 0
// differs from the owner's starting 1, so a new program gets its light at once.
struct GlMeshPrograms::Program {
    GlProgram program;
    GLint mvp = -1, normalMatrix = -1, color = -1, lit = -1, toLight = -1, lightColor = -1, ambient = -1;
    Color lastColor{-1, -1, -1, -1};
    int lastLit = -1;
    std::uint32_t lightSerial = 0;
};

GlMeshPrograms::GlMeshPrograms() = default;
GlMeshPrograms::~GlMeshPrograms() = default;

std::size_t GlMeshPrograms::Index(Variant v)
{
    // Mixed-radix index: textured, blend value 1 and two-sided give 1 + 2 + 6 = 9. The factors
    // need blend values 0 to 2; the largest result is then 1 + 4 + 6 = 11, the last of the 12
    // slots.
    return (v.textured ? 1u : 0u) + 2u * static_cast<std::size_t>(v.blend) + 6u * (v.twoSided ? 1u : 0u);
}

int GlMeshPrograms::Built() const
{
    int n = 0;
    for (const auto& p : programs) n += p ? 1 : 0;
    return n;
}

void GlMeshPrograms::Use(Variant v)
{
    auto& slot = programs[Index(v)];
    if (!slot) {
        // The same defines go in front of both bodies, so the two stages agree on the variant.
        const std::string defines = std::string(glsl::kMeshVersion) + "#define TEXTURED " + (v.textured ? "1" : "0") + "\n#define BLEND " +
                                    std::to_string(static_cast<int>(v.blend)) + "\n#define TWO_SIDED " + (v.twoSided ? "1" : "0") + "\n";
        const std::string vertex = defines + glsl::kMeshVertexBody;
        const std::string fragment = defines + glsl::kMeshFragmentBody;
        auto p = std::make_unique<Program>();
        p->program = GlProgram("mesh (texture " + std::to_string(v.textured) + ", blend " + std::to_string(static_cast<int>(v.blend)) +
                                   ", two-sided " + std::to_string(v.twoSided) + ")",
                               vertex.c_str(), fragment.c_str());
        const GlProgram& g = p->program;
        p->mvp = g.Uniform("uMvp");
        p->normalMatrix = g.Uniform("uNormalMatrix");
        p->color = g.Uniform("uColor");
        p->lit = g.Uniform("uLit");
        p->toLight = g.Uniform("uToLight");
        p->lightColor = g.Uniform("uLightColor");
        p->ambient = g.Uniform("uAmbient");
        glUseProgram(g.Id());
        // Needs the program bound, hence the glUseProgram above. Once is enough, since the program
        // keeps its sampler unit.
        if (const GLint texture = g.Uniform("uTexture"); texture >= 0) glUniform1i(texture, 0);
        // Filled only after a successful build: if GlProgram throws, the slot stays empty and the
        // next Use tries again.
        slot = std::move(p);
        // The binding changed without current knowing; null makes the code below bind and record
        // it.
        current = nullptr;
    }
    Program* p = slot.get();
    if (p != current) {
        glUseProgram(p->program.Id());
        current = p;
    }
    if (p->lightSerial != lightSerial) {
        p->lightSerial = lightSerial;
        glUniform3f(p->toLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(p->lightColor, lightColor.x, lightColor.y, lightColor.z);
        glUniform3f(p->ambient, ambient.x, ambient.y, ambient.z);
    }
}

void GlMeshPrograms::SetLight(Vec3 to, Vec3 color, Vec3 amb)
{
    toLight = to;
    lightColor = color;
    ambient = amb;
    ++lightSerial;
}

void GlMeshPrograms::SetTransform(const Mat4& mvp, const float normalMatrix[9])
{
    glUniformMatrix4fv(current->mvp, 1, GL_FALSE, mvp.m);
    glUniformMatrix3fv(current->normalMatrix, 1, GL_FALSE, normalMatrix);
}

void GlMeshPrograms::SetColor(const Color& c)
{
    if (current->lastColor == c) return;
    current->lastColor = c;
    glUniform4f(current->color, c.r, c.g, c.b, c.a);
}

void GlMeshPrograms::SetLit(bool lit)
{
    if (current->lastLit == (lit ? 1 : 0)) return;
    current->lastLit = lit ? 1 : 0;
    glUniform1i(current->lit, current->lastLit);
}

} // namespace engine
