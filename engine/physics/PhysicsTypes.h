#pragma once
// Small value types of the physics module, kept apart so that headers which
// only name them stay light.

#include <cstdint>

namespace engine {

// Axes a rigid body may not move along or turn about, in world space.
// Position freezes stop gravity and contacts on that axis; rotation freezes
// stop turning by contacts and torques. Code can still place the body.
enum class RigidBodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidBodyConstraints operator|(RigidBodyConstraints a, RigidBodyConstraints b)
{
    return static_cast<RigidBodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidBodyConstraints operator&(RigidBodyConstraints a, RigidBodyConstraints b)
{
    return static_cast<RigidBodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr RigidBodyConstraints operator~(RigidBodyConstraints a)
{
    return static_cast<RigidBodyConstraints>(~static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(RigidBodyConstraints::FreezeAll));
}
// True when every flag of `flags` is set in `set`.
constexpr bool HasAll(RigidBodyConstraints set, RigidBodyConstraints flags) { return (set & flags) == flags; }

// Continuous detection sweeps the body's velocity-driven motion each step so
// a fast body cannot pass through a thin one. Both continuous modes mean the
// same here; the names follow the tuning tables.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic };

// How AddForce reads its vector: a force (N, over one fixed step), an
// acceleration (m/s², mass ignored), an impulse (N·s) or a velocity change
// (m/s, mass ignored).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

} // namespace engine
