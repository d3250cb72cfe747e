#include "Effects.h"

#include "Shapes.h"

#include <cmath>
#include <string>
#include <vector>

namespace art3d {
namespace {

// The race puts a car and everything active under it on this layer; the
// effects that start switched off, and the shadow added after, declare it.
constexpr int kCarLayer = 9;

// Flames point back out of the pipe; the race overwrites the root's
// rotation with the anchor's, so the turn lives on the child. A long orange
// plume round a hot blue-white core, and sparks thrown far behind: a burn
// that reads from the race camera's height.
Json Danqi()
{
    Json flame = {{"type", "ParticleSystem"},
                  {"rateOverTime", 130},
                  {"maxParticles", 96},
                  {"startLifetime", Vec(0.16, 0.3)},
                  {"startSpeed", Vec(7, 11)},
                  {"startSize", Vec(0.5, 0.75)},
                  {"startColor", Rgba(0.55, 0.8, 1)},
                  {"startColorB", Rgba(0.85, 0.95, 1)},
                  {"coneAngle", 8},
                  {"colorOverLifetime", Json::array({{{"time", 0}, {"color", Rgba(1, 1, 1)}},
                                                     {{"time", 0.3}, {"color", Rgba(1, 0.62, 0.2, 0.95)}},
                                                     {{"time", 1}, {"color", Rgba(1, 0.2, 0.05, 0)}}})},
                  {"sizeOverLifetime", Vec(1, 0.3)},
                  {"simulationSpace", "Local"},
                  // Its own seed, so lighting the flames draws nothing from the game's random numbers.
                  {"randomSeed", 31},
                  {"blend", "Additive"}};
    Json core = {{"type", "ParticleSystem"},
                 {"rateOverTime", 110},
                 {"maxParticles", 32},
                 {"startLifetime", Vec(0.06, 0.12)},
                 {"startSpeed", Vec(5, 7)},
                 {"startSize", Vec(0.3, 0.4)},
                 {"startColor", Rgba(0.8, 0.95, 1)},
                 {"startColorB", Rgba(1, 1, 1)},
                 {"coneAngle", 3},
                 {"colorOverLifetime", Json::array({{{"time", 0}, {"color", Rgba(1, 1, 1)}}, {{"time", 1}, {"color", Rgba(0.5, 0.8, 1, 0)}}})},
                 {"simulationSpace", "Local"},
                 {"randomSeed", 32},
                 {"blend", "Additive"}};
    Json sparks = {{"type", "ParticleSystem"},
                   {"rateOverTime", 40},
                   {"maxParticles", 32},
                   {"startLifetime", Vec(0.3, 0.5)},
                   {"startSpeed", Vec(10, 15)},
                   {"startSize", Vec(0.14, 0.2)},
                   {"startColor", Rgba(1, 0.9, 0.5)},
                   {"startColorB", Rgba(1, 1, 1)},
                   {"coneAngle", 14},
                   {"colorOverLifetime", Json::array({{{"time", 0}, {"color", Rgba(1, 1, 1)}}, {{"time", 1}, {"color", Rgba(1, 0.5, 0.1, 0)}}})},
                   {"drag", 1.5},
                   {"randomSeed", 33},
                   {"blend", "Additive"}};
    Json turned = {{"rotation", Vec(0, 180, 0)}};
    Json children = Json::array({{{"name", "flame"}, {"transform", turned}, {"components", Json::array({flame})}},
                                 {{"name", "core"}, {"transform", turned}, {"components", Json::array({core})}},
                                 {{"name", "sparks"}, {"transform", turned}, {"components", Json::array({sparks})}}});
    // Off until the car lights its nitro.
    return {{"name", "danqi"}, {"active", false}, {"layer", kCarLayer}, {"children", children}};
}

Json Tail()
{
    Json trail = {{"type", "TrailRenderer"},
                  {"time", 0.4},
                  {"minVertexDistance", 0.12},
                  {"startWidth", 0.3},
                  {"endWidth", 0.02},
                  {"startColor", Rgba(0.62, 0.9, 1, 0.75)},
                  {"endColor", Rgba(0.4, 0.7, 1, 0)},
                  {"maxPoints", 96},
                  {"blend", "Transparent"}};
    return {{"name", "tail"}, {"layer", kCarLayer}, {"components", Json::array({trail})}};
}

// Under the car: a dark shadow in the middle, and round it a light halo
// that fades out at the rim. The shadow sets a light car off a light road,
// the halo a dark car off a dark one (and, golden, off the snow); the halo
// reaches past the car's nose and tail, so from the race camera the car
// sits in a ring that marks it on every floor. Two meshes, so that the car
// icons can keep the plain shadow.
struct DiscRing {
    float radius; // as a share of the disc's
    engine::Color color;
};

constexpr float kDiscRadius = 3.2f;
constexpr engine::Color kShade{0.03f, 0.03f, 0.07f, 0.78f};
constexpr engine::Color kHalo{1.0f, 0.84f, 0.4f, 0.74f};

constexpr engine::Color Faded(engine::Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// A flat disc (or ring, when the first radius is above 0) lying on y = 0,
// its colour interpolated between the rings.
engine::Mesh Disc(const std::string& name, const std::vector<DiscRing>& rings)
{
    engine::Mesh m;
    m.name = name;
    const int segments = 36;
    const bool centre = rings.front().radius <= 0;
    if (centre) {
        m.positions.push_back({0, 0, 0});
        m.normals.push_back(Vec3::Up());
        m.uvs.push_back({0.5f, 0.5f});
        m.colors.push_back(rings.front().color);
    }
    const int first = centre ? 1 : 0;
    const int count = static_cast<int>(rings.size()) - first; // rings of vertices
    for (int r = first; r < static_cast<int>(rings.size()); ++r) {
        const float t = rings[static_cast<std::size_t>(r)].radius;
        for (int s = 0; s < segments; ++s) {
            const float a = 2 * engine::kPi * static_cast<float>(s) / segments;
            m.positions.push_back({std::cos(a) * kDiscRadius * t, 0, std::sin(a) * kDiscRadius * t});
            m.normals.push_back(Vec3::Up());
            m.uvs.push_back({0.5f + std::cos(a) * t * 0.5f, 0.5f - std::sin(a) * t * 0.5f});
            m.colors.push_back(rings[static_cast<std::size_t>(r)].color);
        }
    }
    const std::uint32_t base = centre ? 1 : 0;
    auto at = [&](int r, int s) { return static_cast<std::uint32_t>(base + static_cast<std::uint32_t>(r * segments + (s % segments))); };
    for (int s = 0; s < segments; ++s) {
        if (centre) m.indices.insert(m.indices.end(), {0, at(0, s + 1), at(0, s)});
        for (int r = 0; r + 1 < count; ++r) {
            m.indices.insert(m.indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            m.indices.insert(m.indices.end(), {at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    return m;
}

engine::Mesh ShadowDisc()
{
    return Disc("Mesh/ShadowBlob", {{0.00f, kShade}, {0.42f, kShade}, {0.57f, Faded(kShade, 0.5f)}, {0.66f, Faded(kShade, 0.0f)}});
}

engine::Mesh HaloRing()
{
    return Disc("Mesh/ShadowHalo", {{0.55f, Faded(kHalo, 0.0f)},
                                    {0.65f, Faded(kHalo, 0.3f)},
                                    {0.75f, kHalo},
                                    {0.84f, Faded(kHalo, 0.42f)},
                                    {0.93f, Faded(kHalo, 0.14f)},
                                    {1.00f, Faded(kHalo, 0.0f)}});
}

Json ShadowCaster(bool withController)
{
    Json blob = {{"type", "MeshRenderer"}, {"mesh", "Mesh/ShadowBlob"}, {"lit", false}, {"blend", "Transparent"}};
    Json halo = {{"type", "MeshRenderer"}, {"mesh", "Mesh/ShadowHalo"}, {"lit", false}, {"blend", "Transparent"}};
    Json root = {{"name", "CharacterShadowCaster"}, {"layer", kCarLayer}};
    if (withController) root["components"] = Json::array({{{"type", "ShadowCasterController"}}});
    // Lifted a little off the road; the race places the root at the car's origin.
    // The halo is the blob's child, so it follows the blob onto a ramp's slope.
    Json haloNode = {{"name", "halo"}, {"components", Json::array({halo})}};
    root["children"] = Json::array(
        {{{"name", "blob"}, {"transform", {{"position", Vec(0, 0.04, 0)}}}, {"components", Json::array({blob})}, {"children", Json::array({haloNode})}}});
    return root;
}

} // namespace

std::vector<FileArt> MakeEffects(bool withShadowController)
{
    return {
        {"Prefab/Particle/danqi.json", Danqi()},
        {"Prefab/Particle/tail.json", Tail()},
        {"Mesh/ShadowBlob.json", MeshFile(ShadowDisc())},
        {"Mesh/ShadowHalo.json", MeshFile(HaloRing())},
        {"Prefab/CharacterShadowCaster.json", ShadowCaster(withShadowController)},
    };
}

} // namespace art3d
