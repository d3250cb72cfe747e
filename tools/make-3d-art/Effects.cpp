#include "Effects.h"

#include "Shapes.h"

#include <cmath>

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

// A disc whose darkness falls off smoothly from the middle to the rim.
engine::Mesh ShadowDisc()
{
    engine::Mesh m;
    m.name = "Mesh/ShadowBlob";
    const int segments = 28, rings = 5;
    const float radius = 2.3f;
    m.positions.push_back({0, 0, 0});
    m.normals.push_back(Vec3::Up());
    m.uvs.push_back({0.5f, 0.5f});
    m.colors.push_back({0, 0, 0, 0.58f});
    for (int r = 1; r <= rings; ++r) {
        const float t = static_cast<float>(r) / rings;
        const float alpha = 0.58f * std::pow(1 - t * t, 1.5f);
        for (int s = 0; s < segments; ++s) {
            const float a = 2 * engine::kPi * static_cast<float>(s) / segments;
            m.positions.push_back({std::cos(a) * radius * t, 0, std::sin(a) * radius * t});
            m.normals.push_back(Vec3::Up());
            m.uvs.push_back({0.5f + std::cos(a) * t * 0.5f, 0.5f - std::sin(a) * t * 0.5f});
            m.colors.push_back({0, 0, 0, alpha});
        }
    }
    auto ring = [&](int r, int s) { return static_cast<std::uint32_t>(r == 0 ? 0 : 1 + (r - 1) * segments + (s % segments)); };
    for (int s = 0; s < segments; ++s) {
        m.indices.insert(m.indices.end(), {ring(0, 0), ring(1, s + 1), ring(1, s)});
        for (int r = 1; r < rings; ++r) {
            m.indices.insert(m.indices.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1)});
            m.indices.insert(m.indices.end(), {ring(r, s), ring(r + 1, s + 1), ring(r + 1, s)});
        }
    }
    return m;
}

Json ShadowCaster(bool withController)
{
    Json blob = {{"type", "MeshRenderer"}, {"mesh", "Mesh/ShadowBlob"}, {"lit", false}, {"blend", "Transparent"}};
    Json root = {{"name", "CharacterShadowCaster"}, {"layer", kCarLayer}};
    if (withController) root["components"] = Json::array({{{"type", "ShadowCasterController"}}});
    // Lifted a little off the road; the race places the root at the car's origin.
    root["children"] = Json::array({{{"name", "blob"}, {"transform", {{"position", Vec(0, 0.04, 0)}}}, {"components", Json::array({blob})}}});
    return root;
}

} // namespace

std::vector<FileArt> MakeEffects(bool withShadowController)
{
    return {
        {"Prefab/Particle/danqi.json", Danqi()},
        {"Prefab/Particle/tail.json", Tail()},
        {"Mesh/ShadowBlob.json", MeshFile(ShadowDisc())},
        {"Prefab/CharacterShadowCaster.json", ShadowCaster(withShadowController)},
    };
}

} // namespace art3d
