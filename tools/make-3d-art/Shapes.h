#pragma once
// Primitive entries of a MeshRenderer template ({ "shape": ..., "size": ...,
// "position": ..., "rotation": ..., "color": ... }) and raw mesh files.

#include "JsonText.h"

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace art3d {

using engine::Color;
using engine::Vec3;

Json Box(Vec3 size, Vec3 position, Color color, Vec3 rotation = {});
// MeshBuilder's wedge: full height at +z, sloping down to the bottom edge at -z.
Json Wedge(Vec3 size, Vec3 position, Color color, Vec3 rotation = {});
// Upright along y unless rotated ([0, 0, 90] lays it along x, a wheel).
Json Cylinder(float radius, float height, Vec3 position, Color color, Vec3 rotation = {}, int segments = 16);

// A mesh file: positions, normals, uvs, colours and indices as flat lists.
Json MeshFile(const engine::Mesh& mesh);

// Colours by 0..255 channels, as art is usually picked.
constexpr Color Rgb(int r, int g, int b, float a = 1) { return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a}; }
Color Mix(Color a, Color b, float t);
Color Scale(Color c, float k);

} // namespace art3d
