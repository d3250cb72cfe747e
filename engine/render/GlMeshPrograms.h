#pragma once
// The mesh and trail programs (renderer-internal): one per variant of the
// mesh shader (picture or none, opaque/transparent/additive, two-sided
// light), built the first time a draw needs it. Remembers what each program
// was last given, so a run of similar draws skips the uniform calls.

#include "engine/core/Math.h"
#include "engine/render/GlProgram.h"
#include "engine/render/Material.h"

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <memory>

namespace engine {

class GlMeshPrograms {
public:
    struct Variant {
        bool textured = true;
        BlendMode blend = BlendMode::Opaque;
        // Lit and double-sided: back faces are lit from their own side.
        bool twoSided = false;
    };
    static Variant For(const Material& m) { return {m.texture != nullptr, m.blend, m.doubleSided && m.lit}; }

    GlMeshPrograms();
    ~GlMeshPrograms();
    GlMeshPrograms(const GlMeshPrograms&) = delete;
    GlMeshPrograms& operator=(const GlMeshPrograms&) = delete;

    // Makes the variant's program current (building it the first time; throws
    // RenderError when it does not build) and gives it the light if it has
    // not had this one yet.
    void Use(Variant v);
    // The light for every program used from now on; colours already scaled
    // by the light's intensity.
    void SetLight(Vec3 toLight, Vec3 color, Vec3 ambient);
    // Per draw, for the current program.
    void SetTransform(const Mat4& mvp, const float normalMatrix[9]);
    void SetColor(const Color& c);
    void SetLit(bool lit);
    // Another pass made its own program current: the next Use binds again.
    void Forget() { current = nullptr; }
    // Variants built so far.
    int Built() const;

private:
    struct Program;
    static constexpr std::size_t kVariants = 2 * 3 * 2;
    static std::size_t Index(Variant v);

    std::array<std::unique_ptr<Program>, kVariants> programs;
    Program* current = nullptr;
    std::uint32_t lightSerial = 1;
    Vec3 toLight{0, 1, 0};
    Vec3 lightColor{0, 0, 0};
    Vec3 ambient{1, 1, 1};
};

} // namespace engine
