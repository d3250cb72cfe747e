#pragma once
// Turns Bullet's contact manifolds into begin and end events: after every
// step the touching pairs are listed, sorted by body ids and compared with
// the list of the step before. Private to the physics module.

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

class btDispatcher;

namespace engine::physics_detail {

struct Body;
class PairRules;

struct ContactEvent {
    Body* a = nullptr;
    Body* b = nullptr;
    // Contact child index on each side (which collider of a compound).
    int childA = -1;
    int childB = -1;
    bool enter = false;
    bool trigger = false;
    // False for the side of a pair that left the world: it hears nothing.
    bool toA = true;
    bool toB = true;
    Vec3 point;
    // From b towards a.
    Vec3 normal;
};

class ContactTracker {
public:
    ContactTracker();

    // Lists the pairs touching now and appends the differences to the
    // events. Pairs the rules refuse do not touch.
    void Update(btDispatcher& dispatcher, const PairRules& rules);
    // A body leaves the world: the pairs it was in end, told to the others.
    void Forget(const Body& body);

    std::vector<ContactEvent>& Events() { return events; }
    std::size_t TouchingCount() const { return previous.size(); }

private:
    struct Pair {
        std::uint64_t key = 0;
        Body* a = nullptr;
        Body* b = nullptr;
        int childA = -1;
        int childB = -1;
        float distance = 0;
        Vec3 point;
        Vec3 normal;
    };
    void Emit(const Pair& pair, bool enter);

    std::vector<Pair> previous;
    std::vector<Pair> current;
    std::vector<ContactEvent> events;
};

} // namespace engine::physics_detail
