#pragma once
// Which bodies may touch: the layer matrix and the kinds of the two bodies.
// Private to the physics module.

#include <array>
#include <cstdint>

namespace engine::physics_detail {

struct Body;

class PairRules {
public:
    PairRules() { masks.fill(0xffffffffu); }

    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

    // Worth a broadphase pair: what cannot change while both bodies live
    // (layers, static on both sides, parts of one rigid body).
    bool MayPair(const Body& a, const Body& b) const;
    // Touching counts now: solid pairs need a dynamic body, trigger pairs a
    // body that is not static.
    bool CanTouch(const Body& a, const Body& b) const;

private:
    std::array<std::uint32_t, 32> masks{};
};

} // namespace engine::physics_detail
