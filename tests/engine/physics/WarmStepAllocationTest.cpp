// A warm race frame allocates nothing: neither through operator new (counted
// by replacing it for this test program, only while a test asks) nor through
// Bullet's allocator (the physics world counts its heap allocations).
#include "PhysicsFixture.h"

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

// GCC takes the replaced pair for a mismatch once it inlines them together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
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
using namespace physics_test;

namespace {

struct Driver : Component {
    void Update(float dt) override
    {
        Node& n = GetNode();
        n.SetPosition(n.Position() + n.Forward() * (20 * dt));
    }
};

// Counts floors as the car controller does, without storing anything.
struct FloorCounter : Component, CollisionHandler {
    int begins = 0;
    int ends = 0;
    void OnCollisionEnter(const Collision&) override { ++begins; }
    void OnCollisionExit(const Collision&) override { ++ends; }
};

class WarmStepAllocationTest : public PhysicsTest {};

} // namespace

TEST_F(WarmStepAllocationTest, DrivingOverNewTilesAllocatesNothing)
{
    TilesAlongMinusZ(300);
    RigidBody& car = Car({0, 0.05f, 3});
    car.SetConstraints(RigidBodyConstraints::FreezeRotationY);
    car.SetFreezeRotation(false);
    car.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
    auto& counter = car.GetNode().AddComponent<FloorCounter>();
    car.GetNode().AddComponent<Driver>();

    // Warm: the first tiles grow Bullet's pair and manifold storage once.
    Frames(120);
    const int beginsBefore = counter.begins;
    const auto bulletBefore = PhysicsWorld::BulletAllocationCount();
    allocations = 0;
    counting = true;
    Frames(600);
    counting = false;

    EXPECT_GE(counter.begins - beginsBefore, 15) << "crossed new tiles while counting";
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(PhysicsWorld::BulletAllocationCount() - bulletBefore, 0u);
}
