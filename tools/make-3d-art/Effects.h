#pragma once
// The car's effects and its shadow: Prefab/Particle/danqi (nitro flames
// from a tail pipe), Prefab/Particle/tail (the light trail behind it),
// Prefab/CharacterShadowCaster (a soft dark disc under the car) and its mesh.

#include "Roads.h"

#include <vector>

namespace art3d {

// withShadowController: the caster carries the game's ShadowCasterController.
std::vector<FileArt> MakeEffects(bool withShadowController);

} // namespace art3d
