/*
 * Keeps one process-wide counter per kind of GL object, raised and lowered by the two Count
 * functions. LiveGlObjects copies the counters into a plain struct that Total can sum. The enum
 * value is the array index, so kGlObjectKinds must grow with the enum.
 */
#include "engine/render/GlObjectCount.h"

#include <atomic>

namespace engine {
namespace {

// GL runs on the main thread; the soak may read from anywhere, hence atomics
// (relaxed: a count, not a hand-over of anything).
std::array<std::atomic<std::int64_t>, kGlObjectKinds> live{};

} // namespace

const char* GlObjectKindName(GlObjectKind kind)
{
    switch (kind) {
    case GlObjectKind::Texture: return "textures";
    case GlObjectKind::Buffer: return "buffers";
    case GlObjectKind::VertexArray: return "vertex arrays";
    case GlObjectKind::Program: return "programs";
    case GlObjectKind::Shader: return "shaders";
    case GlObjectKind::Framebuffer: return "framebuffers";
    case GlObjectKind::Renderbuffer: return "renderbuffers";
    case GlObjectKind::Sampler: return "samplers";
    }
    return "?";
}

std::int64_t GlObjectCounts::Total() const
{
    std::int64_t total = 0;
    // Here live is the struct's own copy, which hides the atomics of the same name.
    for (const std::int64_t n : live) total += n;
    return total;
}

GlObjectCounts LiveGlObjects()
{
    GlObjectCounts counts;
    // Each counter is read on its own, so a snapshot taken while another thread counts can mix
    // moments.
    for (std::size_t i = 0; i < counts.live.size(); ++i) counts.live[i] = live[i].load(std::memory_order_relaxed);
    return counts;
}

void CountGlCreated(GlObjectKind kind, std::int64_t count)
{
    live[static_cast<std::size_t>(kind)].fetch_add(count, std::memory_order_relaxed);
}

void CountGlDeleted(GlObjectKind kind, std::int64_t count)
{
    live[static_cast<std::size_t>(kind)].fetch_sub(count, std::memory_order_relaxed);
}

} // namespace engine
