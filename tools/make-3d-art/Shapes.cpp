/*
 * Builds the JSON entries for primitive shapes and the flat-array form of a mesh. Box, Wedge and
 * Cylinder each fill in their own dimensions, then pass the entry through Place for transform and
 * colour; MeshFile works on its own, and Mix and Scale are plain colour arithmetic.
 */
#include "Shapes.h"

namespace art3d {
namespace {

Json Place(Json p, Vec3 position, Vec3 rotation, Color color)
{
    // A zero position or rotation is left out, so a missing key stands for zero.
    if (!(position == Vec3{})) p["position"] = Vec(position.x, position.y, position.z);
    if (!(rotation == Vec3{})) p["rotation"] = Vec(rotation.x, rotation.y, rotation.z);
    p["color"] = Rgba(color.r, color.g, color.b, color.a);
    return p;
}

} // namespace

Json Box(Vec3 size, Vec3 position, Color color, Vec3 rotation)
{
    return Place({{"shape", "box"}, {"size", Vec(size.x, size.y, size.z)}}, position, rotation, color);
}

Json Wedge(Vec3 size, Vec3 position, Color color, Vec3 rotation)
{
    return Place({{"shape", "wedge"}, {"size", Vec(size.x, size.y, size.z)}}, position, rotation, color);
}

Json Cylinder(float radius, float height, Vec3 position, Color color, Vec3 rotation, int segments)
{
    Json p = {{"shape", "cylinder"}, {"radius", Num(radius)}, {"height", Num(height)}};
    // A missing key stands for 16 sides; the arrow heads' 3 is written out.
    if (segments != 16) p["segments"] = segments;
    return Place(std::move(p), position, rotation, color);
}

Json MeshFile(const engine::Mesh& mesh)
{
    Json positions = Json::array(), normals = Json::array(), uvs = Json::array(), colors = Json::array(), indices = Json::array();
    for (const Vec3& p : mesh.positions)
        for (float v : {p.x, p.y, p.z}) positions.push_back(Num(v));
    for (const Vec3& n : mesh.normals)
        for (float v : {n.x, n.y, n.z}) normals.push_back(Num(v));
    for (const engine::Vec2& t : mesh.uvs)
        for (float v : {t.x, t.y}) uvs.push_back(Num(v));
    // Colours are dropped when every vertex is white, as in the road tops; a single tinted vertex
    // writes them all, keeping four numbers per vertex.
    bool allWhite = true;
    for (const Color& c : mesh.colors) allWhite = allWhite && c == Color::White();
    if (!allWhite)
        for (const Color& c : mesh.colors)
            for (float v : {c.r, c.g, c.b, c.a}) colors.push_back(Num(v));
    for (std::uint32_t i : mesh.indices) indices.push_back(i);
    Json out = {{"positions", positions}};
    if (!mesh.normals.empty()) out["normals"] = normals;
    if (!mesh.uvs.empty()) out["uvs"] = uvs;
    if (!colors.empty()) out["colors"] = colors;
    out["indices"] = indices;
    return out;
}

// t is not clamped: 0 gives a, 1 gives b, and values outside extrapolate, alpha included.
Color Mix(Color a, Color b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Scale(Color c, float k)
{
    // Each channel is capped separately, so hue can shift: (0.8, 0.4, 0.2) times 1.5 gives (1,
    // 0.6, 0.3).
    auto s = [k](float v) { return v * k > 1 ? 1.0f : v * k; };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

} // namespace art3d
