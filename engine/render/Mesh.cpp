/*
 * Gives every Mesh object its own id and raises the version when assignment or a move changes its
 * arrays. Ids stay with the object: construction draws a new one, and assignment keeps the
 * target's. Validate checks that the arrays agree before others index into them.
 */
#include "engine/render/Mesh.h"

#include <atomic>
#include <stdexcept>

namespace engine {
namespace {

std::uint64_t NextMeshId()
{
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because the ids need to be unique, not to order other memory between
    // threads.
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

Mesh::Mesh() : id(NextMeshId()) {}

Mesh::Mesh(const Mesh& o)
    : name(o.name), positions(o.positions), normals(o.normals), uvs(o.uvs), colors(o.colors), indices(o.indices), version(o.version),
      id(NextMeshId())
{
}

Mesh::Mesh(Mesh&& o) noexcept
    : name(std::move(o.name)), positions(std::move(o.positions)), normals(std::move(o.normals)), uvs(std::move(o.uvs)),
      colors(std::move(o.colors)), indices(std::move(o.indices)), version(o.version), id(NextMeshId())
{
    // The source keeps its id but has given up its arrays, so a copy cached under that id must
    // count as stale.
    ++o.version;
}

Mesh& Mesh::operator=(const Mesh& o)
{
    if (this == &o) return *this;
    name = o.name;
    positions = o.positions;
    normals = o.normals;
    uvs = o.uvs;
    colors = o.colors;
    indices = o.indices;
    // Taking over o.version could hide the change: if both meshes were at 0, this one would still
    // look up to date.
    ++version;
    return *this;
}

Mesh& Mesh::operator=(Mesh&& o) noexcept
{
    if (this == &o) return *this;
    name = std::move(o.name);
    positions = std::move(o.positions);
    normals = std::move(o.normals);
    uvs = std::move(o.uvs);
    colors = std::move(o.colors);
    indices = std::move(o.indices);
    ++version;
    ++o.version;
    return *this;
}

void Mesh::Validate() const
{
    const std::size_t n = positions.size();
    auto fail = [this](const std::string& what) { throw std::invalid_argument("Mesh::Validate(): mesh '" + name + "': " + what); };
    if (!normals.empty() && normals.size() != n) fail(std::to_string(normals.size()) + " normals for " + std::to_string(n) + " positions");
    if (!uvs.empty() && uvs.size() != n) fail(std::to_string(uvs.size()) + " uvs for " + std::to_string(n) + " positions");
    if (!colors.empty() && colors.size() != n) fail(std::to_string(colors.size()) + " colours for " + std::to_string(n) + " positions");
    if (indices.size() % 3 != 0) fail(std::to_string(indices.size()) + " indices is not a whole number of triangles");
    // With 4 positions, index 4 is the first refused; a mesh with no positions and no indices
    // passes.
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= n) fail("index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", past the " + std::to_string(n) + " positions");
}

} // namespace engine
