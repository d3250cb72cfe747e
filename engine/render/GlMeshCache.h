#pragma once
// GPU copies of meshes (renderer-internal), keyed by the mesh's id and
// refreshed when its version changes; entries unused for a while are dropped.

#include "engine/render/GlVertex.h"
#include "engine/render/Mesh.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class GlMeshCache {
public:
    struct Gpu {
        GLuint vao = 0;
        GLsizei indexCount = 0;
        // The mesh's box in its own space, for culling what no camera sees.
        Vec3 boundsMin, boundsMax;
    };

    GlMeshCache() { entries.reserve(256); }
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    // Throws RenderError naming the mesh when it fails Mesh::Validate.
    Gpu Get(const Mesh& mesh);

    void BeginFrame(std::int64_t frameNumber)
    {
        frame = frameNumber;
        uploads = 0;
    }
    void EndFrame(std::int64_t maxIdleFrames);
    int UploadsThisFrame() const { return uploads; }
    std::size_t Size() const { return entries.size(); }

private:
    struct Entry {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        Vec3 boundsMin, boundsMax;
        std::uint32_t version = 0;
        std::int64_t lastUsed = 0;
    };
    static void Free(Entry& e);
    void Upload(Entry& e, const Mesh& mesh);

    std::unordered_map<std::uint64_t, Entry> entries;
    std::vector<GlVertex> scratch;
    std::int64_t frame = 0;
    int uploads = 0;
};

} // namespace engine
