#pragma once
// The game's own sections of the automation "state" reply.

namespace engine {
class StateSections;
class World;
} // namespace engine

namespace game {

// "player": every PlayerDate property under its own name (exact decimals as
// plain-notation strings); "db": the storage start-up flags and the cloud
// backend in use.
void AddGameStateSections(engine::World& world, engine::StateSections& sections);

} // namespace game
