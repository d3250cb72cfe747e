// The keyboard keys the game plays with: the arrows and the space bar as
// KeyDown/KeyUp through the SDL translation and the input router.

#include "engine/platform/SdlEventTranslator.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using T = InputEventType;
using K = KeyCode;

// Builds a keyboard event as SDL would queue it. The event is zeroed first, so the fields left
// unset have fixed values; a non-zero repeat is how SDL marks the auto-repeat of a held key.
SDL_Event Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// SDL reports focus changes as one event type, SDL_WINDOWEVENT, and puts the kind of change in a
// separate one-byte field, hence the cast.
SDL_Event Focus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
    return e;
}

// Reduces a frame to type and key pairs, so that one comparison checks the content, the number and
// the order of its events.
std::vector<std::pair<T, K>> Keys(const InputFrame& f)
{
    std::vector<std::pair<T, K>> out;
    for (const InputEvent& e : f.events) out.emplace_back(e.type, e.key);
    return out;
}

// Starts from an empty frame on each call, while the keys held down stay in the translator. The
// result therefore holds just this batch, judged against the presses of earlier batches.
std::vector<std::pair<T, K>> Feed(SdlEventTranslator& translator, std::initializer_list<SDL_Event> events)
{
    InputFrame frame;
    for (const SDL_Event& e : events) translator.Translate(e, frame);
    return Keys(frame);
}

} // namespace

TEST(KeyEvents, ArrowsAndSpaceGoDownAndUpOnceEach)
{
    SdlEventTranslator t;
    // Ten events go in and six come out: the repeat of Left, the press of Up, the release of A and
    // the second release of Space leave no trace.
    const auto events = Feed(t, {Key(SDL_KEYDOWN, SDLK_LEFT), Key(SDL_KEYDOWN, SDLK_LEFT, 1), Key(SDL_KEYDOWN, SDLK_RIGHT),
                                 Key(SDL_KEYUP, SDLK_LEFT), Key(SDL_KEYDOWN, SDLK_SPACE), Key(SDL_KEYUP, SDLK_SPACE),
                                 Key(SDL_KEYUP, SDLK_RIGHT), Key(SDL_KEYDOWN, SDLK_UP), Key(SDL_KEYUP, SDLK_a),
                                 Key(SDL_KEYUP, SDLK_SPACE)});
    // The held key's auto-repeat, keys the game does not use and a release
    // without its press are dropped.
    const std::vector<std::pair<T, K>> expected = {{T::KeyDown, K::Left}, {T::KeyDown, K::Right}, {T::KeyUp, K::Left},
                                                   {T::KeyDown, K::Space}, {T::KeyUp, K::Space}, {T::KeyUp, K::Right}};
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(t.Router().IsKeyDown(K::Left));
}

TEST(KeyEvents, LosingTheFocusReleasesHeldKeysBeforeThePause)
{
    SdlEventTranslator t;
    Feed(t, {Key(SDL_KEYDOWN, SDLK_RIGHT)});
    ASSERT_TRUE(t.Router().IsKeyDown(K::Right));
    // The release happens in another window and never reaches us.
    const auto lost = Feed(t, {Focus(false), Key(SDL_KEYUP, SDLK_RIGHT)});
    // The order matters: the key goes up before the pause. The real release that follows adds
    // nothing, since the key no longer counts as held.
    EXPECT_EQ(lost, (std::vector<std::pair<T, K>>{{T::KeyUp, K::Right}, {T::Pause, K::None}}));
    const auto back = Feed(t, {Focus(true), Key(SDL_KEYDOWN, SDLK_RIGHT)});
    // Had Right stayed held across the focus loss, this press would be dropped as a repeat.
    EXPECT_EQ(back, (std::vector<std::pair<T, K>>{{T::Resume, K::None}, {T::KeyDown, K::Right}}));
}

TEST(KeyEvents, ScriptedKeysGoThroughTheSameRules)
{
    InputRouter router;
    InputFrame frame;
    InputEvent down;
    down.type = T::KeyDown;
    down.key = K::Space;
    router.Deliver(frame, down);
    // A second press with no release between them. It carries no repeat flag, so the router must
    // know by itself that Space is down.
    router.Deliver(frame, down);
    InputEvent up = down;
    up.type = T::KeyUp;
    router.Deliver(frame, up);
    InputEvent none = down;
    none.key = K::None;
    router.Deliver(frame, none);
    EXPECT_EQ(Keys(frame), (std::vector<std::pair<T, K>>{{T::KeyDown, K::Space}, {T::KeyUp, K::Space}}));
}
