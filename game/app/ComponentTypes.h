#pragma once
// The component types that the game's object templates may name.

namespace engine {
class ComponentRegistry;
}

namespace game {

// Registers every game and engine component type that a template under
// res/Prefab/ may name; the start-up wiring calls it once on the World's
// TemplateStore, and the all-templates test checks each template against it.
void RegisterComponentTypes(engine::ComponentRegistry& registry);

} // namespace game
