/*
 * Builds simple solids and merges meshes into one. The primitives append through AddVertex,
 * AddQuad and AddTriangle, which fill all four vertex arrays together so that one index fits them
 * all. Faces that meet at a hard edge have separate vertices, since each needs its own normal.
 * Combine checks every part first, then transforms its vertices and renumbers its indices into the
 * result.
 */
#include "engine/render/MeshBuilder.h"

#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

void AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv)
{
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    m.colors.push_back(Color::White());
}

void AddTriangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// A rectangle facing n; u is "right" for someone looking at its front, so
// that Cross(u, up) = -n (the viewer's forward) in the scene's left-handed frame.
void AddQuad(Mesh& m, Vec3 center, Vec3 n, Vec3 u, float halfU, float halfV)
{
    // v is the picture's up direction: u = (1, 0, 0) and n = (0, 0, -1) give (0, 1, 0). The
    // corners then run top left, top right, bottom right, bottom left, which winds the triangles
    // to face n. Both u and n must be unit length and perpendicular, or the rectangle's size
    // changes.
    const Vec3 v = Cross(u, n);
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    AddVertex(m, center - u * halfU + v * halfV, n, {0, 0});
    AddVertex(m, center + u * halfU + v * halfV, n, {1, 0});
    AddVertex(m, center + u * halfU - v * halfV, n, {1, 1});
    AddVertex(m, center - u * halfU - v * halfV, n, {0, 1});
    AddTriangle(m, base, base + 1, base + 2);
    AddTriangle(m, base, base + 2, base + 3);
}

} // namespace

// Each uncovered face adds 4 vertices and 6 indices, so a full box has 24 and 36; covering all six
// gives an empty mesh. The half sizes passed follow u and then v, which is why the left and right
// faces take h.z first.
Mesh MeshBuilder::Box(Vec3 size, unsigned covered)
{
    Mesh m;
    m.name = "box";
    const Vec3 h = size * 0.5f;
    if (!(covered & kBoxBack)) AddQuad(m, {0, 0, -h.z}, {0, 0, -1}, {1, 0, 0}, h.x, h.y);
    if (!(covered & kBoxFront)) AddQuad(m, {0, 0, h.z}, {0, 0, 1}, {-1, 0, 0}, h.x, h.y);
    if (!(covered & kBoxRight)) AddQuad(m, {h.x, 0, 0}, {1, 0, 0}, {0, 0, 1}, h.z, h.y);
    if (!(covered & kBoxLeft)) AddQuad(m, {-h.x, 0, 0}, {-1, 0, 0}, {0, 0, -1}, h.z, h.y);
    if (!(covered & kBoxTop)) AddQuad(m, {0, h.y, 0}, {0, 1, 0}, {1, 0, 0}, h.x, h.z);
    if (!(covered & kBoxBottom)) AddQuad(m, {0, -h.y, 0}, {0, -1, 0}, {1, 0, 0}, h.x, h.z);
    return m;
}

Mesh MeshBuilder::Wedge(Vec3 size)
{
    Mesh m;
    m.name = "wedge";
    const Vec3 h = size * 0.5f;
    AddQuad(m, {0, -h.y, 0}, {0, -1, 0}, {1, 0, 0}, h.x, h.z);
    AddQuad(m, {0, 0, h.z}, {0, 0, 1}, {-1, 0, 0}, h.x, h.y);
    const float slopeLength = std::sqrt(size.y * size.y + size.z * size.z);
    // The slope passes through the origin, so its centre is there. For y 3 and z 4 its length is 5
    // and its normal (0, 0.8, -0.6), which puts v at (0, 0.6, 0.8); half the length along v is (0,
    // 1.5, 2), exactly the top edge at +z.
    AddQuad(m, {0, 0, 0}, Vec3{0, size.z, -size.y}.Normalized(), {1, 0, 0}, h.x, slopeLength * 0.5f);
    for (int side = -1; side <= 1; side += 2) {
        const float x = h.x * static_cast<float>(side);
        const Vec3 n{static_cast<float>(side), 0, 0};
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        // uv across the side as seen from outside: z runs right on +x, left on -x.
        auto u = [&](float z) { return side > 0 ? (z + h.z) / size.z : (h.z - z) / size.z; };
        AddVertex(m, {x, -h.y, -h.z}, n, {u(-h.z), 1});
        AddVertex(m, {x, -h.y, h.z}, n, {u(h.z), 1});
        AddVertex(m, {x, h.y, h.z}, n, {u(h.z), 0});
        // Both sides list their corners in the same order, which seen from outside runs opposite
        // ways, so +x swaps two to face outward.
        if (side > 0) AddTriangle(m, base, base + 2, base + 1);
        else AddTriangle(m, base, base + 1, base + 2);
    }
    return m;
}

Mesh MeshBuilder::Plane(float width, float depth)
{
    Mesh m;
    m.name = "plane";
    // The picture's top edge lies at +z and its left edge at -x.
    AddQuad(m, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, width * 0.5f, depth * 0.5f);
    return m;
}

Mesh MeshBuilder::Cylinder(float radius, float height, int segments)
{
    if (segments < 3) segments = 3;
    Mesh m;
    m.name = "cylinder";
    const float hy = height * 0.5f;
    const auto n = static_cast<std::uint32_t>(segments);
    auto ring = [&](std::uint32_t i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        return Vec3{std::cos(a), 0, std::sin(a)};
    };
    // Side: one column more than segments so the texture seam has its own vertices.
    for (std::uint32_t i = 0; i <= n; ++i) {
        // The modulo gives the last column exactly the position of the first, so the seam cannot
        // open through rounding, while u reaches 1 there instead of 0.
        const Vec3 d = ring(i % n);
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        AddVertex(m, {d.x * radius, hy, d.z * radius}, d, {u, 0});
        AddVertex(m, {d.x * radius, -hy, d.z * radius}, d, {u, 1});
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // Columns are stored as top and bottom pairs, so even numbers are on the upper rim. The
        // extra column keeps i * 2 + 3 in range for the last segment.
        const std::uint32_t tl = i * 2, bl = i * 2 + 1, tr = i * 2 + 2, br = i * 2 + 3;
        AddTriangle(m, tl, tr, br);
        AddTriangle(m, tl, br, bl);
    }
    for (int cap = 0; cap < 2; ++cap) {
        const bool top = cap == 0;
        const Vec3 normal{0, top ? 1.0f : -1.0f, 0};
        const float y = top ? hy : -hy;
        // The caps repeat the rim vertices because their normals point along y and not outward.
        // Each cap adds a centre and one vertex per segment.
        const auto center = static_cast<std::uint32_t>(m.positions.size());
        AddVertex(m, {0, y, 0}, normal, {0.5f, 0.5f});
        for (std::uint32_t i = 0; i < n; ++i) {
            const Vec3 d = ring(i);
            AddVertex(m, {d.x * radius, y, d.z * radius}, normal, {0.5f + d.x * 0.5f, 0.5f - d.z * 0.5f});
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            // The modulo closes the fan: with 16 segments, the last triangle joins rim vertex 15
            // to rim vertex 0.
            const std::uint32_t a = center + 1 + i, b = center + 1 + (i + 1) % n;
            if (top) AddTriangle(m, center, b, a);
            else AddTriangle(m, center, a, b);
        }
    }
    return m;
}

Mesh MeshBuilder::Combine(std::span<const MeshPart> parts, std::string name)
{
    Mesh out;
    // The name is moved out here, so the error below must read out.name.
    out.name = std::move(name);
    std::size_t vertices = 0, indices = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].mesh) throw std::invalid_argument("MeshBuilder::Combine(): part " + std::to_string(i) + " of '" + out.name + "' has no mesh");
        // The lookups by v further down are unchecked and rely on this: each optional array is
        // either empty or as long as positions.
        parts[i].mesh->Validate();
        vertices += parts[i].mesh->positions.size();
        indices += parts[i].mesh->indices.size();
    }
    out.positions.reserve(vertices);
    out.normals.reserve(vertices);
    out.uvs.reserve(vertices);
    out.colors.reserve(vertices);
    out.indices.reserve(indices);

    for (const MeshPart& part : parts) {
        const Mesh& src = *part.mesh;
        const Mat4& t = part.transform;
        // Normals go through the inverse transpose so non-uniform scale keeps them perpendicular.
        const Mat4 inv = t.Inverse();
        // Reading the inverse's elements 0 to 2 as a row does the transposing, and leaving out 12
        // to 14 drops the translation. With x scaled by 2, a normal along (1, 1, 0) turns towards
        // (0.5, 1, 0) before it is normalised.
        auto normal = [&inv](Vec3 n) {
            return Vec3{inv.m[0] * n.x + inv.m[1] * n.y + inv.m[2] * n.z, inv.m[4] * n.x + inv.m[5] * n.y + inv.m[6] * n.z,
                        inv.m[8] * n.x + inv.m[9] * n.y + inv.m[10] * n.z}
                .Normalized();
        };
        const Vec3 cx{t.m[0], t.m[1], t.m[2]}, cy{t.m[4], t.m[5], t.m[6]}, cz{t.m[8], t.m[9], t.m[10]};
        // This is the sign of the determinant of the 3x3 part: scaling x by -1 gives -1, while
        // turning the part keeps it positive.
        const bool mirrored = Dot(Cross(cx, cy), cz) < 0;

        // Taken before this part's vertices are added: after a box of 24 vertices, index 3 of the
        // next part becomes 27.
        const auto base = static_cast<std::uint32_t>(out.positions.size());
        for (std::size_t v = 0; v < src.positions.size(); ++v) {
            out.positions.push_back(t.TransformPoint(src.positions[v]));
            // Missing arrays are filled with their defaults because the result has one numbering
            // for all parts. The default normal is transformed too, so it tilts with the part.
            out.normals.push_back(normal(src.normals.empty() ? Vec3::Up() : src.normals[v]));
            out.uvs.push_back(src.uvs.empty() ? Vec2{} : src.uvs[v]);
            const Color c = src.colors.empty() ? Color::White() : src.colors[v];
            out.colors.push_back({c.r * part.tint.r, c.g * part.tint.g, c.b * part.tint.b, c.a * part.tint.a});
        }
        for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            // A mirroring transform turns the winding inside out; swap to keep the front in front.
            out.indices.push_back(base + src.indices[i]);
            // For a mirrored part, triangle 0, 1, 2 is written as 0, 2, 1.
            out.indices.push_back(base + src.indices[mirrored ? i + 2 : i + 1]);
            out.indices.push_back(base + src.indices[mirrored ? i + 1 : i + 2]);
        }
    }
    return out;
}

} // namespace engine
