#pragma once
// Primitive meshes, centred on the origin, and a way to merge several into
// one (a car or a floor piece made of boxes and wedges, drawn in one call).

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <span>
#include <string>

namespace engine {

// One piece of a combined mesh: the source, where it sits in the result and
// a colour multiplied into its vertex colours.
struct MeshPart {
    const Mesh* mesh = nullptr;
    Mat4 transform = Mat4::Identity();
    Color tint = Color::White();
};

struct MeshBuilder {
    // Size along x, y, z.
    static Mesh Box(Vec3 size);
    // A ramp: full height at +z, sloping down to an edge at the bottom of -z.
    static Mesh Wedge(Vec3 size);
    // A flat rectangle at y = 0 facing up, width along x, depth along z.
    static Mesh Plane(float width, float depth);
    // Upright along y, with caps; segments around (at least 3).
    static Mesh Cylinder(float radius, float height, int segments = 16);
    // Throws std::invalid_argument naming the part that has no mesh or fails Validate.
    static Mesh Combine(std::span<const MeshPart> parts, std::string name = "combined");
};

} // namespace engine
