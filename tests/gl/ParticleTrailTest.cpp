// Particle and trail simulation needs no GL; the last two tests draw them.
#include "GlFixture.h"

#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace gltest;

namespace {

ParticleSystem& Fireworks(Scene& scene)
{
    Node& node = scene.CreateNode("fireworks");
    auto& ps = node.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.rateOverTime = 0;
    ps.looping = false;
    ps.duration = 1;
    ps.bursts = {{0.5f, 20}, {0, 10}};
    ps.startLifetimeMin = ps.startLifetimeMax = 0.8f;
    ps.randomSeed = 3;
    return ps;
}

void Frames(Scene& scene, int frames, float dt = 0.1f)
{
    for (int i = 0; i < frames; ++i) scene.Update(dt);
}

} // namespace

TEST(ParticleSystem, BurstsFireAtTheirTimesAndParticlesDieOfAge)
{
    Scene scene;
    ParticleSystem& ps = Fireworks(scene);
    scene.Update(0.1f);
    EXPECT_EQ(ps.Particles().size(), 0u) << "not playing yet";
    ps.Play();
    Frames(scene, 1);
    EXPECT_EQ(ps.Particles().size(), 10u); // the burst at 0 (bursts are sorted on Play)
    Frames(scene, 4);
    EXPECT_EQ(ps.Particles().size(), 30u); // and the one at 0.5 s
    Frames(scene, 5);
    EXPECT_FALSE(ps.IsPlaying()); // one cycle, not looping
    EXPECT_EQ(ps.Particles().size(), 20u); // the first ten lived 0.8 s
    Frames(scene, 4);
    EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, LoopingRepeatsBurstsOnceEachCycleAndCapsTheCount)
{
    Scene scene;
    ParticleSystem& ps = Fireworks(scene);
    ps.looping = true;
    ps.bursts = {{0, 4}};
    ps.startLifetimeMin = ps.startLifetimeMax = 10;
    ps.Play();
    Frames(scene, 25); // cycles of 1 s begin at 0, 1 and 2 s
    EXPECT_EQ(ps.Particles().size(), 12u);
    ps.maxParticles = 5;
    ps.Clear();
    ps.Emit(50);
    EXPECT_EQ(ps.Particles().size(), 5u);
}

TEST(ParticleSystem, ContinuousEmissionGravityAndColourOverLife)
{
    Scene scene;
    Node& node = scene.CreateNode("smoke");
    node.SetLocalPosition({0, 2, 0});
    auto& ps = node.AddComponent<ParticleSystem>();
    ps.rateOverTime = 20;
    ps.startSpeedMin = ps.startSpeedMax = 0;
    ps.startLifetimeMin = ps.startLifetimeMax = 2;
    ps.gravity = {0, -10, 0};
    ps.colorOverLifetime = Gradient::Fade({1, 1, 1, 1}, {1, 1, 1, 0});
    ps.sizeOverLifetimeStart = 1;
    ps.sizeOverLifetimeEnd = 3;
    ps.randomSeed = 5;
    // playOnAwake: playing from the start.
    Frames(scene, 10);
    EXPECT_EQ(ps.Particles().size(), 20u);
    const auto& oldest = *std::max_element(ps.Particles().begin(), ps.Particles().end(),
                                           [](const auto& a, const auto& b) { return a.age < b.age; });
    EXPECT_LT(oldest.position.y, 2 - 3.0f);
    EXPECT_NEAR(ps.CurrentColor(oldest).a, 1 - oldest.age / 2, 1e-5f);
    EXPECT_NEAR(ps.CurrentSize(oldest), 1 + 2 * oldest.age / 2, 1e-5f);

    // World space: the particles stay behind when the emitter moves on.
    node.SetLocalPosition({100, 2, 0});
    scene.Update(0.0001f);
    for (const auto& p : ps.Particles()) EXPECT_LT(p.position.x, 1);
}

TEST(TrailRenderer, SamplesAsTheNodeMovesAndForgetsOldOnes)
{
    Scene scene;
    Node& car = scene.CreateNode("car");
    auto& trail = car.AddComponent<TrailRenderer>();
    trail.time = 0.5f;
    trail.minVertexDistance = 1;
    trail.maxPoints = 4;
    for (int i = 0; i < 3; ++i) {
        car.SetLocalPosition({0, 0, static_cast<float>(i) * 0.4f}); // 0, 0.4, 0.8: closer than 1 apart
        scene.Update(0.1f);
    }
    EXPECT_EQ(trail.PointCount(), 1);
    for (int i = 1; i <= 6; ++i) {
        car.SetLocalPosition({0, 0, static_cast<float>(i) * 2});
        scene.Update(0.05f);
    }
    // Only the newest four fit, oldest first.
    ASSERT_EQ(trail.PointCount(), 4);
    EXPECT_EQ(trail.PointAt(0).position.z, 6);
    EXPECT_EQ(trail.PointAt(3).position.z, 12);

    trail.emitting = false;
    scene.Update(0.42f);
    EXPECT_EQ(trail.PointCount(), 2) << "samples older than 0.5 s are gone";
    trail.Clear();
    EXPECT_EQ(trail.PointCount(), 0);
}

TEST_F(GlTest, ParticlesAndTrailsAreDrawnFacingTheCamera)
{
    AddCamera();
    Node& sparks = GetScene().CreateNode("sparks");
    sparks.SetLocalPosition({-1, 0, 6});
    auto& ps = sparks.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.startSpeedMin = ps.startSpeedMax = 0;
    ps.startSizeMin = ps.startSizeMax = 2;
    ps.startColorA = ps.startColorB = {1, 0.5f, 0, 1};
    ps.material.blend = BlendMode::Additive;
    ps.Emit(1);

    Node& car = GetScene().CreateNode("car");
    auto& trail = car.AddComponent<TrailRenderer>();
    trail.startWidth = trail.endWidth = 0.6f;
    trail.startColor = trail.endColor = {0, 1, 0, 1};
    trail.time = 10;
    trail.minVertexDistance = 0.01f;
    // Driving up the right side of the view, at z = 6.
    for (int i = 0; i <= 10; ++i) {
        car.SetLocalPosition({1.2f, -2 + 0.4f * static_cast<float>(i), 6});
        GetScene().Update(0.02f);
    }
    Draw();
    // Where x at depth z lands across the frame (60 degree vertical field of view).
    auto screenX = [](float x, float z) { return 0.5f + x / (2 * z * std::tan(30 * kDegToRad) * kWidth / kHeight); };
    // The dot's middle is full orange (the default picture is opaque in its centre).
    EXPECT_PIXEL(screenX(-1, 6), 0.5f, 255, 128, 0);
    EXPECT_PIXEL(screenX(1.2f, 6), 0.5f, 0, 255, 0);
    EXPECT_PIXEL(0.5f, 0.1f, 0, 0, 0);
    EXPECT_EQ(renderer->Stats().particles, 1);
    EXPECT_EQ(renderer->Stats().trails, 1);

    // Drawables on a layer the camera leaves out are skipped.
    GetScene().Find("camera")->GetComponent<Camera>()->cullingMask = ~Layers::Mask(Layers::Floor);
    car.SetLayer(Layers::Floor);
    sparks.SetLayer(Layers::Floor);
    Draw();
    EXPECT_PIXEL(screenX(-1, 6), 0.5f, 0, 0, 0);
    EXPECT_PIXEL(screenX(1.2f, 6), 0.5f, 0, 0, 0);
    EXPECT_EQ(renderer->Stats().trails, 0);
    EXPECT_EQ(renderer->Stats().particles, 0);
}
