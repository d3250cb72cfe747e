/*
 * Decides which bodies may pair and touch, from a 32 by 32 bit matrix of layers, the RigidBody
 * behind each body and its kind. CanTouch asks MayPair first, so a refusal there is final.
 */
#include "engine/physics/PairRules.h"

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics_detail {

bool PairRules::LayersCollide(int a, int b) const
{
    // Layers outside 0..31 have no row and collide with everything.
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return ((masks[static_cast<std::size_t>(a)] >> b) & 1u) != 0;
}

void PairRules::SetLayersCollide(int a, int b, bool collide)
{
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
    if (collide) {
        // Both rows change, so argument order never matters: layers 3 and 5 set bit 5 of row 3 and
        // bit 3 of row 5.
        masks[ia] |= 1u << b;
        masks[ib] |= 1u << a;
    } else {
        masks[ia] &= ~(1u << b);
        masks[ib] &= ~(1u << a);
    }
}

bool PairRules::MayPair(const Body& a, const Body& b) const
{
    if (!a.rigidBody && !b.rigidBody) return false;
    // Two nulls have returned above, so equal pointers mean one rigid body.
    if (a.rigidBody == b.rigidBody) return false;
    return LayersCollide(a.layer, b.layer);
}

bool PairRules::CanTouch(const Body& a, const Body& b) const
{
    if (!MayPair(a, b)) return false;
    const BodyKind ka = a.LogicalKind(), kb = b.LogicalKind();
    if (a.IsTrigger() || b.IsTrigger()) return ka != BodyKind::Static || kb != BodyKind::Static;
    return ka == BodyKind::Dynamic || kb == BodyKind::Dynamic;
}

} // namespace engine::physics_detail
