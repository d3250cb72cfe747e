#pragma once
// Whether the start-up has handed the player something to act on yet: the
// garage for a returning player, the first race's tutorial overlay on a
// first launch. Start-up timing reads it after every presented frame, so it
// only looks at flags the start-up sets anyway and costs nothing to ask.

#include <string_view>

namespace game {

enum class InteractiveScreen {
    // Still loading: the save is not in, or the loading screen still covers everything.
    None,
    // The garage screen is open over a loaded save.
    Garage,
    // A first launch: the race HUD waits for a tap on its tutorial overlay.
    FirstRace,
};

// What the player can act on in the current World, from the screen manager
// and the storage start-up's flag.
InteractiveScreen FindInteractiveScreen();

// "garage", "first-race", "none".
std::string_view InteractiveScreenName(InteractiveScreen screen);

} // namespace game
