#include "Roads.h"

#include "Shapes.h"

#include <cmath>
#include <functional>

namespace art3d {
namespace {

constexpr float kCell = 10;
constexpr float kRise = 2.5f;           // a ramp's climb over its cell
constexpr float kSlabTop = -0.01f;      // just under the road top, so the two never fight
constexpr float kBandBottom = -0.38f;   // the light upper band of the slab's sides
constexpr float kSlabBottom = -1.4f;
constexpr float kKerbW = 0.7f, kKerbH = 0.09f, kKerbStep = 1.25f;
constexpr const char* kTexture = "Texture/Floor/asphalt";

constexpr Color kBand = Rgb(238, 232, 222);
constexpr Color kSlab = Rgb(116, 130, 162);
constexpr Color kRed = Rgb(226, 56, 58);
constexpr Color kWhite = Rgb(246, 246, 246);
constexpr Color kBlue = Rgb(44, 122, 232);
constexpr Color kYellow = Rgb(255, 198, 42);
constexpr Color kInk = Rgb(44, 44, 52);
constexpr Color kArrow = Rgb(255, 212, 60);

struct P2 {
    float x, z;
};

// Keeps a*x + b*z + c >= 0.
struct HalfPlane {
    float a, b, c;
    float Eval(P2 p) const { return a * p.x + b * p.z + c; }
};

std::vector<P2> Clip(const std::vector<P2>& poly, HalfPlane h)
{
    std::vector<P2> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const P2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float da = h.Eval(a), db = h.Eval(b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const float t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t});
        }
    }
    return out;
}

// One 10 x 10 texture cell of a road top: the cell whose +x,+z corner is
// (cx, cz), mapped for travel along -z (right-running) or -x, cut to the
// half-planes, rising by `rise` over the cell in the direction of travel.
struct TopCell {
    float cx, cz;
    bool right;
    std::vector<HalfPlane> clips;
    float rise = 0;
};

engine::Mesh TopMesh(const std::vector<TopCell>& cells, const std::string& name)
{
    engine::Mesh m;
    m.name = name;
    for (const TopCell& cell : cells) {
        std::vector<P2> poly{{cell.cx, cell.cz}, {cell.cx - kCell, cell.cz}, {cell.cx - kCell, cell.cz - kCell}, {cell.cx, cell.cz - kCell}};
        for (const HalfPlane& h : cell.clips) poly = Clip(poly, h);
        if (poly.size() < 3) continue;
        // u across the road, v along it; the texture repeats once per cell.
        auto uv = [&](P2 p) -> engine::Vec2 {
            if (cell.right) return {(p.x - (cell.cx - kCell)) / kCell, (cell.cz - p.z) / kCell};
            return {(p.z - (cell.cz - kCell)) / kCell, (cell.cx - p.x) / kCell};
        };
        const Vec3 normal = cell.right ? Vec3{0, 1, cell.rise / kCell}.Normalized() : Vec3{cell.rise / kCell, 1, 0}.Normalized();
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        for (P2 p : poly) {
            const engine::Vec2 t = uv(p);
            m.positions.push_back({p.x, cell.rise * t.y, p.z});
            m.normals.push_back(normal);
            m.uvs.push_back(t);
            m.colors.push_back(Color::White());
        }
        // Fan; the clipped polygon keeps the rectangle's winding, which faces down, so flip it.
        for (std::uint32_t i = 1; i + 1 < poly.size(); ++i) {
            m.indices.push_back(base);
            m.indices.push_back(base + i + 1);
            m.indices.push_back(base + i);
        }
    }
    return m;
}

// Height of a piece's top at a point: flat, or a ramp along its direction.
using Height = std::function<float(P2)>;
Height Flat()
{
    return [](P2) { return 0.0f; };
}

// Alternating kerb blocks along an edge from `from` to `to`, lying inward of it.
void KerbRun(Json& prims, P2 from, P2 to, P2 inward, Color a, Color b, const Height& height)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    const int blocks = static_cast<int>(std::lround(len / kKerbStep));
    const bool alongZ = std::fabs(dz) > std::fabs(dx);
    for (int i = 0; i < blocks; ++i) {
        const float t0 = static_cast<float>(i) / static_cast<float>(blocks), t1 = static_cast<float>(i + 1) / static_cast<float>(blocks);
        const P2 p0{from.x + dx * t0 + inward.x * kKerbW * 0.5f, from.z + dz * t0 + inward.z * kKerbW * 0.5f};
        const P2 p1{from.x + dx * t1 + inward.x * kKerbW * 0.5f, from.z + dz * t1 + inward.z * kKerbW * 0.5f};
        const P2 mid{(p0.x + p1.x) * 0.5f, (p0.z + p1.z) * 0.5f};
        const float h0 = height(p0), h1 = height(p1);
        const float run = len / static_cast<float>(blocks);
        // Tilted to follow a ramp: the box's +z end (before the turn) goes down for a positive pitch.
        const float towardsEnd = alongZ ? (p1.z > p0.z ? 1.0f : -1.0f) : (p1.x > p0.x ? 1.0f : -1.0f);
        const float pitch = std::atan2(-(h1 - h0) * towardsEnd, run) * 180.0f / engine::kPi;
        const float slopeLen = std::sqrt(run * run + (h1 - h0) * (h1 - h0));
        prims.push_back(Box({kKerbW, kKerbH, slopeLen}, {mid.x, (h0 + h1) * 0.5f + kKerbH * 0.5f, mid.z}, i % 2 == 0 ? a : b,
                            {pitch, alongZ ? 0.0f : 90.0f, 0}));
    }
}

// The slab under a flat rectangle x in [x0, x1], z in [z0, z1], at height y.
void Slab(Json& prims, float x0, float x1, float z0, float z1, float y = 0)
{
    const float w = x1 - x0, d = z1 - z0;
    const Vec3 c{(x0 + x1) * 0.5f, 0, (z0 + z1) * 0.5f};
    prims.push_back(Box({w, kSlabTop - kBandBottom, d}, {c.x, y + (kSlabTop + kBandBottom) * 0.5f, c.z}, kBand));
    // The band sits on the slab edge to edge, so the slab's top never shows:
    // left out, it costs no pixels. (The band's own top stays: it fills the
    // hairline seams along the road surface's edges.)
    Json slab = Box({w, kBandBottom - kSlabBottom, d}, {c.x, y + (kBandBottom + kSlabBottom) * 0.5f, c.z}, kSlab);
    slab["covered"] = Json::array({"top"});
    prims.push_back(std::move(slab));
}

// A painted arrow pointing along the travel direction, centred at c: a
// solid head and a shaft, laid on a dark ink border one step wider, so it
// reads as an arrow from the camera's height on every floor picture.
void Chevron(Json& prims, P2 c, bool right)
{
    // A three-sided cylinder is a triangle with a corner on its +x axis;
    // the yaw turns that corner along the road (-z right-running, -x left).
    const float yaw = right ? 90.0f : 180.0f;
    const P2 ahead = right ? P2{0, -1} : P2{-1, 0};
    const float headRadius = 1.7f, shaftLength = 2.2f, shaftWidth = 0.9f, border = 0.28f;
    const P2 head{c.x + ahead.x * 0.9f, c.z + ahead.z * 0.9f};
    const float shaftBack = 0.9f - headRadius * 0.5f - shaftLength * 0.5f + 0.1f;
    const P2 shaft{c.x + ahead.x * shaftBack, c.z + ahead.z * shaftBack};
    const Vec3 shaftSize = right ? Vec3{shaftWidth, 0, shaftLength} : Vec3{shaftLength, 0, shaftWidth};
    for (int layer = 0; layer < 2; ++layer) {
        const bool ink = layer == 0;
        const float grow = ink ? border : 0.0f;
        const float thick = ink ? 0.012f : 0.02f;
        const Color color = ink ? kInk : kArrow;
        prims.push_back(Cylinder(headRadius + grow * 2.0f, thick, {head.x, thick * 0.5f, head.z}, color, {0, yaw, 0}, 3));
        const Vec3 size{shaftSize.x + grow * 2.0f, thick, shaftSize.z + grow * 2.0f};
        prims.push_back(Box(size, {shaft.x, thick * 0.5f, shaft.z}, color));
    }
}

Json TopRenderer(const std::string& meshPath)
{
    return {{"type", "MeshRenderer"}, {"mesh", meshPath}, {"texture", kTexture}};
}

Json BoxColliderEntry(Vec3 size, Vec3 center)
{
    return {{"type", "BoxCollider"}, {"size", Vec(size.x, size.y, size.z)}, {"center", Vec(center.x, center.y, center.z)}};
}

Json Floor(const std::string& name, Json rootComponents, Json basePrims, Json extraChildren = Json::array())
{
    Json children = Json::array({{{"name", "base"}, {"components", Json::array({{{"type", "MeshRenderer"}, {"primitives", basePrims}}})}}});
    for (Json& c : extraChildren) children.push_back(std::move(c));
    return {{"name", name}, {"layer", "Floor"}, {"components", std::move(rootComponents)}, {"children", std::move(children)}};
}

// A straight of `cells` cells running right (along -z) or left (along -x).
void Straight(std::vector<FileArt>& out, bool withColliders, int cells, bool right)
{
    const std::string dir = right ? "R" : "L";
    const std::string name = "road_" + std::to_string(cells) + "_" + dir;
    const std::string mesh = "Mesh/Road/top_" + std::to_string(cells) + "_" + dir;
    std::vector<TopCell> tops;
    for (int i = 0; i < cells; ++i) {
        const float step = -kCell * static_cast<float>(i);
        tops.push_back(right ? TopCell{0, step, true, {}} : TopCell{step, 0, false, {}});
    }
    out.push_back({mesh + ".json", MeshFile(TopMesh(tops, mesh))});

    const float len = kCell * static_cast<float>(cells);
    Json prims = Json::array();
    const bool special = cells > 1;
    const Color a = special ? kBlue : kRed;
    if (right) {
        Slab(prims, -kCell, 0, -len, 0);
        KerbRun(prims, {0, 0}, {0, -len}, {-1, 0}, a, kWhite, Flat());
        KerbRun(prims, {-kCell, 0}, {-kCell, -len}, {1, 0}, a, kWhite, Flat());
    } else {
        Slab(prims, -len, 0, -kCell, 0);
        KerbRun(prims, {0, 0}, {-len, 0}, {0, -1}, a, kWhite, Flat());
        KerbRun(prims, {0, -kCell}, {-len, -kCell}, {0, 1}, a, kWhite, Flat());
    }
    // The arrows are paint, unlit: in the sun's shading the yellow went to mustard.
    Json arrows = Json::array();
    if (special)
        for (int i = 0; i < cells; ++i) {
            const float mid = -kCell * (static_cast<float>(i) + 0.5f);
            Chevron(arrows, right ? P2{-kCell * 0.5f, mid} : P2{mid, -kCell * 0.5f}, right);
        }
    Json extra = Json::array();
    if (!arrows.empty())
        extra.push_back({{"name", "arrows"}, {"components", Json::array({{{"type", "MeshRenderer"}, {"primitives", arrows}, {"lit", false}}})}});
    Json components = Json::array({TopRenderer(mesh)});
    if (withColliders) {
        const Vec3 size = right ? Vec3{kCell, 1, len} : Vec3{len, 1, kCell};
        components.push_back(BoxColliderEntry(size, {-size.x * 0.5f, -0.5f, -size.z * 0.5f}));
    }
    out.push_back({"Prefab/Road/" + name + ".json", Floor(name, components, prims, extra)});
}

void Ramp(std::vector<FileArt>& out, bool withColliders, bool right)
{
    const std::string dir = right ? "R" : "L";
    const std::string name = "road_1_up_" + dir;
    const std::string mesh = "Mesh/Road/top_1_up_" + dir;
    out.push_back({mesh + ".json", MeshFile(TopMesh({TopCell{0, 0, right, {}, kRise}}, mesh))});

    const Height height = right ? Height([](P2 p) { return -p.z / kCell * kRise; }) : Height([](P2 p) { return -p.x / kCell * kRise; });
    Json prims = Json::array();
    const float slope = std::atan2(kRise, kCell) * 180.0f / engine::kPi;
    const float slopeLen = std::sqrt(kCell * kCell + kRise * kRise);
    const float band = kSlabTop - kBandBottom;
    // The light band follows the slope; below it a dark wedge and the slab.
    const float bandMidY = kRise * 0.5f + (kSlabTop + kBandBottom) * 0.5f / std::cos(std::atan2(kRise, kCell));
    if (right) {
        prims.push_back(Box({kCell, band, slopeLen}, {-5, bandMidY, -5}, kBand, {slope, 0, 0}));
        prims.push_back(Wedge({kCell, kRise, kCell}, {-5, kBandBottom + kRise * 0.5f, -5}, kSlab, {0, 180, 0}));
    } else {
        prims.push_back(Box({kCell, band, slopeLen}, {-5, bandMidY, -5}, kBand, {slope, 90, 0}));
        prims.push_back(Wedge({kCell, kRise, kCell}, {-5, kBandBottom + kRise * 0.5f, -5}, kSlab, {0, 270, 0}));
    }
    prims.push_back(Box({kCell, kBandBottom - kSlabBottom, kCell}, {-5, (kBandBottom + kSlabBottom) * 0.5f, -5}, kSlab));
    if (right) {
        KerbRun(prims, {0, 0}, {0, -kCell}, {-1, 0}, kYellow, kInk, height);
        KerbRun(prims, {-kCell, 0}, {-kCell, -kCell}, {1, 0}, kYellow, kInk, height);
    } else {
        KerbRun(prims, {0, 0}, {-kCell, 0}, {0, -1}, kYellow, kInk, height);
        KerbRun(prims, {0, -kCell}, {-kCell, -kCell}, {0, 1}, kYellow, kInk, height);
    }
    Json components = Json::array({TopRenderer(mesh)});
    if (withColliders) {
        // The hull of the ramp from the slab's bottom to its sloping top.
        Json points = Json::array();
        const float b = -1;
        for (float x : {0.0f, -kCell})
            for (float z : {0.0f, -kCell}) {
                const float top = right ? -z / kCell * kRise : -x / kCell * kRise;
                points.push_back(Vec(x, b, z));
                points.push_back(Vec(x, top, z));
            }
        components.push_back({{"type", "ConvexCollider"}, {"points", points}});
    }
    out.push_back({"Prefab/Road/" + name + ".json", Floor(name, components, prims)});
}

// A corner: entered right-running through the +z edge and left through -x
// (turn_R), or entered left-running through +x and left through -z (turn_L).
// The top is mitred along the diagonal so the lane lines turn the corner.
void Corner(std::vector<FileArt>& out, bool withColliders, bool turnR)
{
    const std::string name = turnR ? "road_turn_R" : "road_turn_L";
    const std::string mesh = turnR ? "Mesh/Road/top_turn_R" : "Mesh/Road/top_turn_L";
    const HalfPlane entrySide{1, 1, kCell}, exitSide{-1, -1, -kCell}; // x + z >= -10, and <= -10
    out.push_back({mesh + ".json", MeshFile(TopMesh({TopCell{0, 0, turnR, {entrySide}}, TopCell{0, 0, !turnR, {exitSide}}}, mesh))});

    Json prims = Json::array();
    Slab(prims, -kCell, 0, -kCell, 0);
    if (turnR) {
        KerbRun(prims, {0, 0}, {0, -kCell}, {-1, 0}, kRed, kWhite, Flat());
        KerbRun(prims, {-kKerbW, -kCell}, {-kCell, -kCell}, {0, 1}, kWhite, kRed, Flat());
        prims.push_back(Box({kKerbW, kKerbH, kKerbW}, {-kCell + kKerbW * 0.5f, kKerbH * 0.5f, -kKerbW * 0.5f}, kRed));
    } else {
        KerbRun(prims, {0, 0}, {-kCell, 0}, {0, -1}, kRed, kWhite, Flat());
        KerbRun(prims, {-kCell, -kKerbW}, {-kCell, -kCell}, {1, 0}, kWhite, kRed, Flat());
        prims.push_back(Box({kKerbW, kKerbH, kKerbW}, {-kKerbW * 0.5f, kKerbH * 0.5f, -kCell + kKerbW * 0.5f}, kRed));
    }
    Json components = Json::array({TopRenderer(mesh)});
    if (withColliders) components.push_back(BoxColliderEntry({kCell, 1, kCell}, {-5, -0.5f, -5}));
    out.push_back({"Prefab/Road/" + name + ".json", Floor(name, components, prims)});
}

// One shell: a wide sphere of coloured stars, and with it a quick white-gold
// flash of glitter from the same point, so each burst pops before it drifts.
Json Shell(const std::string& name, Vec3 at, float time, Color a, Color b, int seed)
{
    Json fade = Json::array({{{"time", 0}, {"color", Rgba(1, 1, 1)}},
                             {{"time", 0.55}, {"color", Rgba(1, 1, 1, 0.9)}},
                             {{"time", 1}, {"color", Rgba(1, 1, 1, 0)}}});
    Json stars = {{"type", "ParticleSystem"},
                  {"duration", 3.5},
                  {"looping", false},
                  {"rateOverTime", 0},
                  {"bursts", Json::array({{{"time", Num(time)}, {"count", 170}}})},
                  {"maxParticles", 176},
                  {"startLifetime", Vec(1.1, 1.7)},
                  {"startSpeed", Vec(7, 10)},
                  {"startSize", Vec(0.55, 0.85)},
                  {"startColor", Rgba(a.r, a.g, a.b)},
                  {"startColorB", Rgba(b.r, b.g, b.b)},
                  {"coneAngle", 180},
                  {"colorOverLifetime", fade},
                  {"sizeOverLifetime", Vec(1, 0.2)},
                  {"gravity", Vec(0, -3.5, 0)},
                  {"drag", 1.4},
                  {"randomSeed", seed}};
    Json glitter = {{"type", "ParticleSystem"},
                    {"duration", 3.5},
                    {"looping", false},
                    {"rateOverTime", 0},
                    {"bursts", Json::array({{{"time", Num(time)}, {"count", 48}}})},
                    {"maxParticles", 48},
                    {"startLifetime", Vec(0.35, 0.6)},
                    {"startSpeed", Vec(11, 14)},
                    {"startSize", Vec(0.3, 0.45)},
                    {"startColor", Rgba(1, 1, 1)},
                    {"startColorB", Rgba(1, 0.9, 0.5)},
                    {"coneAngle", 180},
                    {"colorOverLifetime", fade},
                    {"sizeOverLifetime", Vec(1, 0.1)},
                    {"drag", 2.5},
                    {"randomSeed", seed + 100}};
    Json flash = {{"name", "glitter"}, {"components", Json::array({glitter})}};
    return {{"name", name}, {"transform", {{"position", Vec(at.x, at.y, at.z)}}}, {"components", Json::array({stars})}, {"children", Json::array({flash})}};
}

Json FireWork()
{
    // Eight shells bursting one after another over the plaza for two
    // seconds, and a fountain of confetti from its middle. Played by switching the node off and on.
    Json confetti = {{"type", "ParticleSystem"},
                     {"duration", 3},
                     {"looping", false},
                     {"rateOverTime", 0},
                     {"bursts", Json::array({{{"time", 0}, {"count", 70}}, {{"time", 0.4}, {"count", 50}}})},
                     {"maxParticles", 150},
                     {"startLifetime", Vec(1.6, 2.2)},
                     {"startSpeed", Vec(9, 13)},
                     {"startSize", Vec(0.22, 0.34)},
                     {"startColor", Rgba(1, 0.85, 0.2)},
                     {"startColorB", Rgba(0.2, 0.75, 1)},
                     {"coneAngle", 28},
                     {"colorOverLifetime", Json::array({{{"time", 0}, {"color", Rgba(1, 1, 1)}},
                                                        {{"time", 0.8}, {"color", Rgba(1, 1, 1)}},
                                                        {{"time", 1}, {"color", Rgba(1, 1, 1, 0)}}})},
                     {"gravity", Vec(0, -9, 0)},
                     {"drag", 0.6},
                     {"randomSeed", 11}};
    Json children = Json::array({
        {{"name", "confetti"}, {"transform", {{"rotation", Vec(-90, 0, 0)}}}, {"components", Json::array({confetti})}},
        Shell("shell_1", {-3, 7, 3}, 0.05f, Rgb(255, 90, 80), Rgb(255, 200, 60), 21),
        Shell("shell_2", {3, 8.5f, -3}, 0.3f, Rgb(80, 200, 255), Rgb(160, 110, 255), 22),
        Shell("shell_3", {3.5f, 6.5f, 3.5f}, 0.55f, Rgb(120, 255, 120), Rgb(255, 255, 160), 23),
        Shell("shell_4", {-3.5f, 9, -3.5f}, 0.8f, Rgb(255, 110, 210), Rgb(255, 170, 60), 24),
        Shell("shell_5", {0, 10.5f, 0}, 1.05f, Rgb(255, 220, 90), Rgb(255, 120, 60), 25),
        Shell("shell_6", {-5, 8, 0}, 1.3f, Rgb(90, 160, 255), Rgb(120, 255, 230), 26),
        Shell("shell_7", {0, 7.5f, -5}, 1.55f, Rgb(255, 120, 160), Rgb(200, 130, 255), 27),
        Shell("shell_8", {1, 11, 1}, 1.85f, Rgb(255, 255, 255), Rgb(255, 215, 110), 28),
    });
    return {{"name", "FireWork"}, {"active", false}, {"transform", {{"position", Vec(-10, 0, -10)}}}, {"children", children}};
}

// How far into the end floor its finish line and gantry stand. The car
// stops about two to four metres in; the race camera looks down on it from
// behind at 45 degrees, so a banner 4 m up hides the ground for about 3 m
// behind it. Six metres in, the car comes to rest in front of the gantry,
// in full view, with the fireworks in the plaza beyond.
constexpr float kFinishLineAt = -6.0f;

// A finish gantry over a lane entry: two posts and a chequered banner.
void Gantry(Json& prims, bool right)
{
    const float postH = 4.4f, at = kFinishLineAt;
    auto place = [right](float across, float along) { return right ? P2{across, along} : P2{along, across}; };
    for (float across : {-15.7f, -4.3f}) {
        const P2 p = place(across, at);
        prims.push_back(Box({0.4f, postH, 0.4f}, {p.x, postH * 0.5f, p.z}, kRed));
    }
    const P2 c = place(-10, at);
    const float yaw = right ? 0.0f : 90.0f;
    prims.push_back(Box({11.8f, 1.0f, 0.3f}, {c.x, postH - 0.3f, c.z}, kWhite, {0, yaw, 0}));
    // Chequers on both faces of the banner.
    for (int i = 0; i < 23; ++i)
        for (int row = 0; row < 2; ++row) {
            if ((i + row) % 2) continue;
            const P2 q = place(-15.75f + static_cast<float>(i) * 0.5f + 0.25f, at);
            prims.push_back(Box({0.5f, 0.4f, 0.34f}, {q.x, postH - 0.5f + static_cast<float>(row) * 0.4f, q.z}, kInk, {0, yaw, 0}));
        }
}

void EndFloor(std::vector<FileArt>& out, bool withColliders)
{
    const std::string name = "road_end";
    const std::string mesh = "Mesh/Road/top_end";
    const float size = 2 * kCell;
    // Two halves split on the diagonal x = z: the half at the +z edge
    // continues a right-running lane (centred on x = -10), the other a
    // left-running one (centred on z = -10).
    const HalfPlane inside[4] = {{1, 0, size}, {-1, 0, 0}, {0, 1, size}, {0, -1, 0}};
    const HalfPlane rightHalf{-1, 1, 0}, leftHalf{1, -1, 0};
    std::vector<TopCell> tops;
    for (float cx : {5.0f, -5.0f, -15.0f})
        for (float cz : {0.0f, -10.0f})
            tops.push_back({cx, cz, true, {inside[0], inside[1], inside[2], inside[3], rightHalf}});
    for (float cz : {5.0f, -5.0f, -15.0f})
        for (float cx : {0.0f, -10.0f})
            tops.push_back({cx, cz, false, {inside[0], inside[1], inside[2], inside[3], leftHalf}});
    out.push_back({mesh + ".json", MeshFile(TopMesh(tops, mesh))});

    Json prims = Json::array();
    Slab(prims, -size, 0, -size, 0);
    // Kerbs round the plaza, open where the two lanes come in.
    KerbRun(prims, {-size, 0}, {-size, -size + kKerbW}, {1, 0}, kRed, kWhite, Flat());
    KerbRun(prims, {0, -size}, {-size, -size}, {0, 1}, kRed, kWhite, Flat());
    KerbRun(prims, {-15, 0}, {-size + kKerbW, 0}, {0, -1}, kRed, kWhite, Flat());
    KerbRun(prims, {0, -15}, {0, -size + kKerbW}, {-1, 0}, kRed, kWhite, Flat());
    KerbRun(prims, {-kKerbW, 0}, {-5, 0}, {0, -1}, kRed, kWhite, Flat());
    KerbRun(prims, {0, 0}, {0, -5}, {-1, 0}, kWhite, kRed, Flat());
    // Chequered finish lines across both entries.
    for (bool right : {true, false}) {
        auto place = [right](float across, float along) { return right ? P2{across, along} : P2{along, across}; };
        const P2 c = place(-10, kFinishLineAt);
        prims.push_back(Box(right ? Vec3{10, 0.012f, 1} : Vec3{1, 0.012f, 10}, {c.x, 0.006f, c.z}, kWhite));
        for (int i = 0; i < 20; ++i)
            for (int row = 0; row < 2; ++row) {
                if ((i + row) % 2) continue;
                const P2 q = place(-15.0f + static_cast<float>(i) * 0.5f + 0.25f,
                                   kFinishLineAt + 0.25f - static_cast<float>(row) * 0.5f);
                prims.push_back(Box({0.5f, 0.02f, 0.5f}, {q.x, 0.01f, q.z}, kInk));
            }
        Gantry(prims, right);
    }
    Json components = Json::array({TopRenderer(mesh)});
    if (withColliders) components.push_back(BoxColliderEntry({size, 1, size}, {-kCell, -0.5f, -kCell}));
    out.push_back({"Prefab/Road/" + name + ".json", Floor(name, components, prims, Json::array({FireWork()}))});
}

} // namespace

std::vector<FileArt> MakeRoads(bool withColliders)
{
    std::vector<FileArt> out;
    for (bool right : {true, false}) {
        Straight(out, withColliders, 1, right);
        Straight(out, withColliders, 2, right);
        Straight(out, withColliders, 3, right);
        Ramp(out, withColliders, right);
    }
    Corner(out, withColliders, true);
    Corner(out, withColliders, false);
    EndFloor(out, withColliders);
    return out;
}

} // namespace art3d
