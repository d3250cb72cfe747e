/*
 * Keeps a GPU copy of each mesh asked for, keyed by the mesh's id. Get uploads when there is no
 * copy or the version differs, and stamps the entry with the current frame; EndFrame frees entries
 * whose stamp has grown too old. A mesh edited without a new version goes on drawing its old copy.
 */
#include "engine/render/GlMeshCache.h"

#include "engine/render/GlObjects.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

GlMeshCache::~GlMeshCache()
{
    for (auto& [id, e] : entries) Free(e);
}

void GlMeshCache::Free(Entry& e)
{
    if (e.vao) gl::DeleteVertexArrays(1, &e.vao);
    if (e.vbo) gl::DeleteBuffers(1, &e.vbo);
    if (e.ibo) gl::DeleteBuffers(1, &e.ibo);
    // Zeroes the names as well, so a second Free does nothing.
    e = {};
}

void GlMeshCache::Upload(Entry& e, const Mesh& mesh)
{
    try {
        mesh.Validate();
    } catch (const std::invalid_argument& error) {
        throw RenderError(std::string("GlRenderer::Render(): ") + error.what());
    }
    scratch.resize(mesh.positions.size());
    Vec3 lo{0, 0, 0}, hi{0, 0, 0};
    // Starting from the first point keeps the origin out of the box: x from 5 to 7 gives 5..7, not
    // 0..7. An empty mesh gets a zero box.
    if (!mesh.positions.empty()) lo = hi = mesh.positions[0];
    for (const Vec3& p : mesh.positions) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    e.boundsMin = lo;
    e.boundsMax = hi;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i)
        scratch[i].Set(mesh.positions[i], mesh.normals.empty() ? Vec3::Up() : mesh.normals[i], mesh.uvs.empty() ? Vec2{} : mesh.uvs[i],
                       mesh.colors.empty() ? Color::White() : mesh.colors[i]);
    if (!e.vao) {
        gl::GenVertexArrays(1, &e.vao);
        gl::GenBuffers(1, &e.vbo);
        gl::GenBuffers(1, &e.ibo);
    }
    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch.size() * sizeof(GlVertex)), scratch.data(), GL_STATIC_DRAW);
    GlVertex::SetAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    e.indexCount = static_cast<GLsizei>(mesh.indices.size());
    e.version = mesh.version;
    ++uploads;
}

GlMeshCache::Gpu GlMeshCache::Get(const Mesh& mesh)
{
    auto it = entries.find(mesh.Id());
    if (it == entries.end()) it = entries.emplace(mesh.Id(), Entry{}).first;
    Entry& e = it->second;
    if (!e.vao || e.version != mesh.version) {
        try {
            Upload(e, mesh);
        } catch (...) {
            // A failed upload drops the whole entry, older buffers included, so nothing half
            // filled is drawn and the next Get tries again.
            Free(e);
            entries.erase(it);
            throw;
        }
    }
    e.lastUsed = frame;
    return {e.vao, e.indexCount, e.boundsMin, e.boundsMax};
}

void GlMeshCache::EndFrame(std::int64_t maxIdleFrames)
{
    for (auto it = entries.begin(); it != entries.end();) {
        // With maxIdleFrames at 2, an entry last used in frame 10 survives frame 12 and goes in
        // frame 13.
        if (frame - it->second.lastUsed > maxIdleFrames) {
            Free(it->second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
