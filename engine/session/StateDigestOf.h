#pragma once
// The game's state in a few short digests, one per section: each section
// the game adds to its StateSections (the player's data, the race, ...),
// plus "scene" (every node's name, active flag, transform and text) and
// "time" (the frame clock). Two runs that agree on every digest agree on
// what the player sees and what is saved; a section that differs says where
// to look.

#include "engine/session/SessionFile.h"

namespace engine {

class World;

StateDigest StateDigestOf(World& world);

// 16 hex digits of SHA-256 over the text.
std::string ShortDigest(std::string_view text);

} // namespace engine
