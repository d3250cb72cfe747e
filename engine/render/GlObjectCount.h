#pragma once
// How many GL objects the renderer holds right now, by kind: counted where
// the renderer makes and deletes them, so a long run can tell a texture or
// buffer made per race or per screen from the set a working game keeps.
// Reading it needs no GL context and costs nothing per frame.

#include <array>
#include <cstdint>

namespace engine {

enum class GlObjectKind { Texture, Buffer, VertexArray, Program, Shader, Framebuffer, Renderbuffer, Sampler };
inline constexpr int kGlObjectKinds = 8;

const char* GlObjectKindName(GlObjectKind kind);

struct GlObjectCounts {
    std::array<std::int64_t, kGlObjectKinds> live{};

    std::int64_t operator[](GlObjectKind kind) const { return live[static_cast<int>(kind)]; }
    std::int64_t Total() const;
};

// Objects made and not yet deleted, over every context of the process.
GlObjectCounts LiveGlObjects();

// The renderer's side (engine/render/GlObjects.h wraps the GL calls):
// `count` names that GL handed out or that are being deleted; name 0 is
// never one.
void CountGlCreated(GlObjectKind kind, std::int64_t count);
void CountGlDeleted(GlObjectKind kind, std::int64_t count);

} // namespace engine
