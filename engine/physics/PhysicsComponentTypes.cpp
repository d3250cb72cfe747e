/*
 * Registers the readers that fill a RigidBody, BoxCollider or ConvexCollider from its template
 * entry. Each reader checks the raw values and passes them on through the component's setters, so
 * a bad value is reported by property name. Optional properties that are absent leave the
 * component's present setting as it was. The checks count on FailProperty not returning, since the
 * code after them uses the value.
 */
#include "engine/physics/PhysicsComponentTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/RigidBody.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Both the lookup and the list of allowed names in the error message read this table, so a new
// entry here is accepted and listed at once.
constexpr std::pair<std::string_view, RigidBodyConstraints> kConstraintNames[] = {
    {"FreezePositionX", RigidBodyConstraints::FreezePositionX}, {"FreezePositionY", RigidBodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidBodyConstraints::FreezePositionZ}, {"FreezeRotationX", RigidBodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidBodyConstraints::FreezeRotationY}, {"FreezeRotationZ", RigidBodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidBodyConstraints::FreezePosition},   {"FreezeRotation", RigidBodyConstraints::FreezeRotation},
    {"FreezeAll", RigidBodyConstraints::FreezeAll},
};

// Flags are joined with a bitwise or, so order and repeats in the list do not matter.
// "FreezePositionX" (2) with "FreezeRotationX" (16) gives 18, and an empty list gives None, which
// clears the constraints.
RigidBodyConstraints ReadConstraints(ComponentEntry& e)
{
    const nlohmann::ordered_json& list = e.Raw("constraints");
    if (!list.is_array()) e.FailProperty("constraints", "must be a list of names");
    RigidBodyConstraints out = RigidBodyConstraints::None;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        bool found = false;
        // get_ref throws on a value that is not a string, so such an entry skips the search and
        // ends in the error below, like an unknown name.
        if (item.is_string())
            for (const auto& [name, flag] : kConstraintNames)
                if (name == item.get_ref<const std::string&>()) {
                    out = out | flag;
                    found = true;
                }
        if (!found) {
            std::string allowed;
            // Only the first name goes without a leading comma.
            for (const auto& [name, flag] : kConstraintNames) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
            e.FailProperty("constraints", "entry " + std::to_string(i) + " is " + item.dump() + ", expected one of " + allowed);
        }
    }
    return out;
}

std::vector<Vec3> ReadPoints(ComponentEntry& e)
{
    const nlohmann::ordered_json& list = e.Raw("points");
    if (!list.is_array()) e.FailProperty("points", "must be a list of [x, y, z]");
    std::vector<Vec3> points;
    points.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& p = list[i];
        // The order of the tests matters: the type and size are known before p[0] to p[2] are
        // read, because indexing a const JSON array past its end is undefined. Whole numbers such
        // as -10 pass as well as 2.5.
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number())
            e.FailProperty("points", "entry " + std::to_string(i) + " is " + p.dump() + ", expected [x, y, z]");
        points.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
    }
    return points;
}

// The properties both collider types share. The present value serves as the default, so an absent
// property sets what is already there.
void ReadCollider(Collider& c, ComponentEntry& e)
{
    c.SetCenter(e.Get<Vec3>("center", c.Center()));
    c.SetIsTrigger(e.Get<bool>("isTrigger", c.IsTrigger()));
}

} // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry)
{
    registry.Register<RigidBody>("RigidBody", [](RigidBody& rb, ComponentEntry& e) {
        if (e.Has("mass")) {
            const float mass = e.Get<float>("mass");
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // values.
            if (!(mass > 0)) e.FailProperty("mass", "must be more than 0");
            rb.SetMass(mass);
        }
        if (e.Has("drag")) {
            const float drag = e.Get<float>("drag");
            // Unlike mass, a drag of 0 is accepted.
            if (drag < 0) e.FailProperty("drag", "must not be negative");
            rb.SetDrag(drag);
        }
        if (e.Has("angularDrag")) {
            const float drag = e.Get<float>("angularDrag");
            if (drag < 0) e.FailProperty("angularDrag", "must not be negative");
            rb.SetAngularDrag(drag);
        }
        rb.SetUseGravity(e.Get<bool>("useGravity", rb.UseGravity()));
        rb.SetIsKinematic(e.Get<bool>("isKinematic", rb.IsKinematic()));
        rb.SetCollisionDetection(e.GetEnum<CollisionDetectionMode>("collisionDetection",
                                                                   {{"Discrete", CollisionDetectionMode::Discrete},
                                                                    {"Continuous", CollisionDetectionMode::Continuous},
                                                                    {"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic}},
                                                                   rb.CollisionDetection()));
        if (e.Has("constraints")) rb.SetConstraints(ReadConstraints(e));
        // Comes after the constraints because both touch rotation: a template giving both gets the
        // switch applied on top of the list.
        if (e.Has("freezeRotation")) rb.SetFreezeRotation(e.Get<bool>("freezeRotation"));
    });
    registry.Register<BoxCollider>("BoxCollider", [](BoxCollider& box, ComponentEntry& e) {
        ReadCollider(box, e);
        if (e.Has("size")) {
            const Vec3 size = e.Get<Vec3>("size");
            // One bad side is enough: [10, 0, 10] is refused. The negation catches NaN here too.
            if (!(size.x > 0 && size.y > 0 && size.z > 0)) e.FailProperty("size", "every side must be more than 0");
            box.SetSize(size);
        }
    });
    registry.Register<ConvexCollider>("ConvexCollider", [](ConvexCollider& hull, ComponentEntry& e) {
        ReadCollider(hull, e);
        // SetPoints checks the points before it stores them and throws when they span no volume,
        // for example four floor corners all at y = 0. The catch turns that into an error on the
        // "points" property.
        try {
            hull.SetPoints(ReadPoints(e));
        } catch (const std::invalid_argument& ex) {
            e.FailProperty("points", ex.what());
        }
    });
}

} // namespace engine
