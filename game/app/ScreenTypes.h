#pragma once
// The screen classes of every screen type.

namespace game {

class UIResource;

// Gives the screen factory the class of each of the fifteen screen types;
// the start scene's factory gets them as the template store makes it, and
// a test that builds a factory by hand calls this itself.
void RegisterScreenTypes(UIResource& factory);

} // namespace game
