// Mesh shapes need no GL: their geometry and winding are checked directly.
#include "engine/render/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace engine;

namespace {

// Signed volume by the divergence theorem: positive only when every triangle
// winds with Cross(b - a, c - a) pointing outwards.
float Volume(const Mesh& m)
{
    float v = 0;
    // Reads three indices at a time, so the index count must be a multiple of three.
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // Each term is the signed volume of the tetrahedron between the origin and one triangle.
        // On a closed mesh the parts outside cancel, so the result does not depend on where the
        // mesh stands; on an open one it would.
        v += Dot(a, Cross(b, c)) / 6.0f;
    }
    return v;
}

// Every vertex normal agrees with the winding of the triangles it belongs to.
void ExpectNormalsMatchWinding(const Mesh& m)
{
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        const Vec3 face = Cross(b - a, c - a).Normalized();
        // For unit normals 0.5 means within 60 degrees of the face, which leaves room for normals
        // smoothed across neighbouring faces but fails a flipped triangle.
        for (int k = 0; k < 3; ++k) EXPECT_GT(Dot(face, m.normals[m.indices[i + k]]), 0.5f) << m.name << " triangle " << i / 3;
    }
}

} // namespace

TEST(MeshBuilder, SolidsAreClosedOutwardFacingAndTheRightSize)
{
    struct Case {
        Mesh mesh;
        float volume;
    };
    const float pi = 3.14159265f;
    Case cases[] = {
        {MeshBuilder::Box({2, 3, 4}), 24},
        {MeshBuilder::Wedge({2, 3, 4}), 12},
        // A 64-sided prism is a little smaller than the true cylinder.
        {MeshBuilder::Cylinder(1, 2, 64), 64 * 0.5f * std::sin(2 * pi / 64) * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh.name);
        EXPECT_NO_THROW(c.mesh.Validate());
        // The tolerance is a thousandth of the volume. That is tight enough to tell the prism
        // (about 6.273) from the true cylinder (about 6.283).
        EXPECT_NEAR(Volume(c.mesh), c.volume, 1e-3f * c.volume);
        ExpectNormalsMatchWinding(c.mesh);
    }
}

TEST(MeshBuilder, WedgeRisesTowardsPlusZAndPlaneFacesUp)
{
    const Mesh wedge = MeshBuilder::Wedge({2, 2, 2});
    // Both start outside the wedge's -1 to 1 range, so the first vertex tested replaces them. With
    // no vertex at negative z the maximum would stay -10 and fail below.
    float minY = 10, maxYAtFront = -10;
    for (const Vec3& p : wedge.positions) {
        minY = std::fmin(minY, p.y);
        if (p.z < 0) maxYAtFront = std::fmax(maxYAtFront, p.y);
    }
    EXPECT_FLOAT_EQ(minY, -1);
    EXPECT_FLOAT_EQ(maxYAtFront, -1); // the -z end is a bottom edge

    const Mesh plane = MeshBuilder::Plane(10, 4);
    ASSERT_EQ(plane.TriangleCount(), 2u);
    ExpectNormalsMatchWinding(plane);
    for (const Vec3& n : plane.normals) EXPECT_EQ(n, Vec3::Up());
    // Each vertex must be a corner: half of 10 along x, half of 4 along z.
    for (const Vec3& p : plane.positions) {
        EXPECT_FLOAT_EQ(std::fabs(p.x), 5);
        EXPECT_FLOAT_EQ(std::fabs(p.z), 2);
    }
}

TEST(MeshBuilder, CombinePlacesTintsAndKeepsMirroredPartsFacingOut)
{
    const Mesh box = MeshBuilder::Box({1, 1, 1});
    const MeshPart parts[] = {
        {&box, Mat4::TRS({0, 0.5f, 0}, Quat::Identity(), {4, 1, 2}), {1, 0, 0, 1}},
        // A mirror (negative scale) would turn the part inside out if left alone.
        {&box, Mat4::TRS({3, 0, 0}, Quat::Euler(0, 45, 0), {-1, 1, 1}), {0, 0, 1, 1}},
    };
    const Mesh car = MeshBuilder::Combine(parts, "car");
    EXPECT_EQ(car.name, "car");
    EXPECT_NO_THROW(car.Validate());
    EXPECT_EQ(car.positions.size(), 2 * box.positions.size());
    // The first part is scaled to 4 x 1 x 2 = 8, the mirrored one keeps volume 1. Left inside out,
    // the mirrored part would count as -1 and give 7.
    EXPECT_NEAR(Volume(car), 8 + 1, 1e-4f);
    ExpectNormalsMatchWinding(car);
    // Parts are appended in the order given, so the first vertex has the first tint and the last
    // vertex the second.
    EXPECT_EQ(car.colors.front(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(car.colors.back(), (Color{0, 0, 1, 1}));
    EXPECT_NE(car.Id(), box.Id());

    // The null mesh comes after a valid part, so checking only the first part would not be enough.
    const MeshPart missing[] = {{&box, Mat4::Identity(), Color::White()}, {nullptr, Mat4::Identity(), Color::White()}};
    EXPECT_THROW(MeshBuilder::Combine(missing), std::invalid_argument);
}

TEST(Mesh, ValidateNamesTheMeshAndTheFault)
{
    struct Case {
        const char* fault;
        void (*spoil)(Mesh&);
    };
    const Case cases[] = {
        {"normals for", [](Mesh& m) { m.normals.pop_back(); }},
        {"whole number of triangles", [](Mesh& m) { m.indices.pop_back(); }},
        {"index 5 is 99", [](Mesh& m) { m.indices[5] = 99; }},
    };
    for (const Case& c : cases) {
        // A new box for each case keeps one fault from hiding the next.
        Mesh m = MeshBuilder::Box({1, 1, 1});
        m.name = "door";
        c.spoil(m);
        try {
            m.Validate();
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.fault;
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("'door'"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fault), std::string::npos) << what;
        }
    }
}
