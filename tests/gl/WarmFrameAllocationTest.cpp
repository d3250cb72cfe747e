// A warm frame allocates nothing: counted by replacing the global operator
// new for this test program (counting only while a test asks).
#include "GlFixture.h"

#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace engine;
using namespace gltest;

TEST_F(GlTest, WarmFrameAllocatesNothing)
{
    Camera& cam = AddCamera({0, 10, -20});
    cam.GetNode().SetLocalEulerAngles({25, 0, 0});
    GetScene().CreateNode("sun").AddComponent<Light>();
    Image modelView;
    modelView.width = modelView.height = 32;
    Camera& model = AddCamera({0, 0, 0}, "model camera");
    model.targetTexture = &modelView;

    auto box = std::make_shared<Mesh>(MeshBuilder::Box({1, 1, 1}));
    Image texture;
    texture.width = texture.height = 4;
    texture.pixels.assign(64, 200);
    for (int i = 0; i < 300; ++i) {
        Node& n = GetScene().CreateNode("box");
        n.SetLocalPosition({static_cast<float>(i % 20) * 2 - 20, 0, static_cast<float>(i / 20) * 2});
        Material m;
        m.texture = i % 3 == 0 ? &texture : nullptr;
        m.blend = i % 10 == 0 ? BlendMode::Transparent : BlendMode::Opaque;
        n.AddComponent<MeshRenderer>(box, m);
    }
    Node& car = GetScene().CreateNode("car");
    auto& smoke = car.AddComponent<ParticleSystem>();
    smoke.rateOverTime = 200;
    smoke.maxParticles = 300;
    car.AddComponent<TrailRenderer>().minVertexDistance = 0.01f;

    for (int i = 0; i < 50; ++i)
        ui.quads.push_back(Quad(static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 6, 5, 5, Color::White(),
                                i % 2 ? &texture : (i == 4 ? &modelView : nullptr)));
    ui.quads[7].clip = {0, 0, 30, 30};

    auto frameStep = [&](int frame) {
        car.SetLocalPosition({static_cast<float>(frame % 40) * 0.5f, 0, 5});
        GetScene().Update(1.0f / 60);
    };
    // The first frame makes the GPU copies (and shows the counter counts).
    frameStep(0);
    counting = true;
    renderer->Render(GetScene(), ui, kWidth, kHeight);
    counting = false;
    EXPECT_GT(allocations.load(), 0);
    // Warm up: the particle pool and the trail ring filling.
    for (int f = 1; f < 120; ++f) {
        frameStep(f);
        renderer->Render(GetScene(), ui, kWidth, kHeight);
    }

    long sceneAllocations = 0, renderAllocations = 0;
    for (int f = 120; f < 180; ++f) {
        allocations = 0;
        counting = true;
        frameStep(f);
        counting = false;
        sceneAllocations += allocations;
        allocations = 0;
        counting = true;
        renderer->Render(GetScene(), ui, kWidth, kHeight);
        counting = false;
        renderAllocations += allocations;
    }
    EXPECT_EQ(sceneAllocations, 0);
    EXPECT_EQ(renderAllocations, 0);
    EXPECT_GT(renderer->Stats().particles, 100);
    // One trail, seen by both cameras.
    EXPECT_EQ(renderer->Stats().trails, 2);
    EXPECT_EQ(renderer->Stats().cameras, 2);
}
