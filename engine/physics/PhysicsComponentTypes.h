#pragma once
// Template component types of the physics module, registered under these
// names with these properties (all optional; defaults as the classes say):
//
//   RigidBody       mass, drag, angularDrag, useGravity, isKinematic,
//                   collisionDetection "Discrete" | "Continuous" | "ContinuousDynamic",
//                   constraints: a list of "FreezePositionX" ... "FreezeRotationZ",
//                   "FreezePosition", "FreezeRotation", "FreezeAll";
//                   freezeRotation: the general switch, applied after the list
//   BoxCollider     center, size: [x, y, z]; isTrigger
//   ConvexCollider  center; points: a list of at least four [x, y, z], not all
//                   in one plane (ramps); isTrigger
//
// Example, a floor cell whose origin is the corner the track enters by
// (the cell spans -10..0 in x and z, its top at 0), and a ramp climbing 2.5
// across such a cell along -Z:
//   { "type": "BoxCollider", "center": [-5, -0.5, -5], "size": [10, 1, 10] }
//   { "type": "ConvexCollider", "points": [[-10,-1,0], [0,-1,0], [-10,0,0], [0,0,0],
//       [-10,-1,-10], [0,-1,-10], [-10,2.5,-10], [0,2.5,-10]] }

#include "engine/world/ComponentRegistry.h"

namespace engine {

void RegisterPhysicsComponents(ComponentRegistry& registry);

} // namespace engine
