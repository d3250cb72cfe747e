#pragma once
// Triangles in the node's own space. Per-vertex arrays share one index;
// normals, uvs and colours may be left empty (up, 0 and white). Triangles
// wind so that Cross(b - a, c - a) points out of the front face; back faces
// are culled unless the material is double-sided. Texture coordinates have
// their origin at the picture's top-left, like the UI's.
//
// The renderer keeps one GPU copy per mesh: whoever changes the arrays of a
// mesh that was drawn bumps its version.

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Mesh {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh() = default;

    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;
    std::uint32_t version = 0;

    // Tells this mesh apart from every other one made in the process, so a
    // GPU copy never outlives its mesh unnoticed.
    std::uint64_t Id() const { return id; }
    std::size_t TriangleCount() const { return indices.size() / 3; }
    // Throws std::invalid_argument naming the mesh and the first fault: arrays
    // of different lengths, an index count not a multiple of 3, an index past the end.
    void Validate() const;

private:
    std::uint64_t id;
};

} // namespace engine
