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

// The faces of a box, as bits: +y top, -y bottom, +x right, -x left, +z front, -z back.
enum BoxFace : unsigned {
    kBoxTop = 1u << 0,
    kBoxBottom = 1u << 1,
    kBoxRight = 1u << 2,
    kBoxLeft = 1u << 3,
    kBoxFront = 1u << 4,
    kBoxBack = 1u << 5,
};

struct MeshBuilder {
    // Size along x, y, z. Faces in `covered` (BoxFace bits) are left out: a
    // face that something else always hides costs its pixels every frame
    // all the same (a slab under a road surface).
    static Mesh Box(Vec3 size, unsigned covered = 0);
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
