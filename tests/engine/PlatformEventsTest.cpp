/*
 * Feeds hand-made SDL events to the event translator and checks the engine events and pointer
 * state that land in an InputFrame. Small builders make the SDL events, and a fixture owns one
 * translator and one frame, so state such as held fingers, pause and quit carries over from one
 * fed frame to the next. Expected results are mostly lists of event types, compared in order, with
 * positions in drawable pixels. The last test pushes engine events straight into the headless
 * platform and expects the same pause and finger rules there.
 */
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/SdlEventTranslator.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace engine;

namespace {

using T = InputEventType;

// Coordinates are in window units, as SDL reports the mouse. The defaults make an ordinary left
// click; passing SDL_TOUCH_MOUSEID as which marks a click that SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// Unlike the mouse, x and y are fractions of the window from 0 to 1. The default touch id stands
// for a real touch device, as it differs from SDL_MOUSE_TOUCHID.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A nonzero repeat marks the key-down events SDL sends while a key is held.
SDL_Event Key(SDL_Keycode key, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Window(SDL_WindowEventID id)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
}

SDL_Event Plain(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// Reduces a frame to its event types, so that one comparison checks the number, kind and order of
// events.
std::vector<T> Types(const InputFrame& f)
{
    std::vector<T> out;
    for (const InputEvent& e : f.events) out.push_back(e.type);
    return out;
}

struct Translator {
    SdlEventTranslator translator;
    InputFrame frame;
    // A 450 x 800 window on a screen of twice the density.
    Translator() { translator.SetSizes({450, 800}, {900, 1600}); }
    // Starts a new frame before translating, so the previous call's events and per-frame flags are
    // gone while the translator keeps its own state. The result refers to the fixture's frame: a
    // reference kept from the first call shows the later frames too.
    InputFrame& Feed(std::initializer_list<SDL_Event> events)
    {
        frame.BeginFrame();
        for (const SDL_Event& e : events) translator.Translate(e, frame);
        return frame;
    }
};

} // namespace

TEST(PlatformEvents, MouseIsTheFingerInDrawablePixels)
{
    Translator t;
    InputFrame& f = t.Feed({MouseMotion(10, 10), // hovering: no finger
                            MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200), MouseMotion(110, 210),
                            MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)});
    // Only the left press and the move after it count; the hover and the right button add nothing.
    // Window point (100, 200) doubles to (200, 400).
    ASSERT_EQ(Types(f), (std::vector<T>{T::PointerDown, T::PointerMove}));
    EXPECT_EQ(f.events[0].position, (Vec2{200, 400}));
    EXPECT_EQ(f.events[1].position, (Vec2{220, 420}));
    EXPECT_EQ(f.events[0].pointerId, 0);
    EXPECT_TRUE(f.pointer.down);
    EXPECT_TRUE(f.pointer.pressedThisFrame);
    EXPECT_EQ(f.pointer.position, (Vec2{220, 420}));

    t.Feed({MouseButton(SDL_MOUSEBUTTONUP, 120, 220)});
    EXPECT_EQ(Types(f), (std::vector<T>{T::PointerUp}));
    EXPECT_FALSE(f.pointer.down);
    // The press belonged to the previous frame, so only the release flag is set now.
    EXPECT_FALSE(f.pointer.pressedThisFrame);
    EXPECT_TRUE(f.pointer.releasedThisFrame);
}

TEST(PlatformEvents, TouchesCountOnceAndEachFingerHasItsOwnId)
{
    Translator t;
    // SDL doubles a tap as mouse events from SDL_TOUCH_MOUSEID, and may make
    // touches from the mouse (SDL_MOUSE_TOUCHID): only the real ones count.
    InputFrame& f = t.Feed({Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), MouseButton(SDL_MOUSEBUTTONDOWN, 225, 200, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                            Finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f), Finger(SDL_FINGERMOTION, 78, 0.2f, 0.1f),
                            Finger(SDL_FINGERDOWN, 5, 0.9f, 0.9f, SDL_MOUSE_TOUCHID),
                            MouseMotion(30, 30, SDL_TOUCH_MOUSEID), Finger(SDL_FINGERUP, 77, 0.5f, 0.5f),
                            MouseButton(SDL_MOUSEBUTTONUP, 225, 400, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    // Four of the eight events are real touches. Fractions scale by the drawable size: (0.5, 0.25)
    // of 900 x 1600 is (450, 400), and (0.2, 0.1) is (180, 160).
    ASSERT_EQ(Types(f), (std::vector<T>{T::PointerDown, T::PointerDown, T::PointerMove, T::PointerUp}));
    EXPECT_EQ(f.events[0].position, (Vec2{450, 400}));
    EXPECT_EQ(f.events[0].pointerId, 0);
    EXPECT_EQ(f.events[1].pointerId, 1);
    EXPECT_EQ(f.events[2].position, (Vec2{180, 160}));
    EXPECT_EQ(f.events[3].pointerId, 0);
    // Pressed and released can both hold in one frame. The pointer is up although finger 78 is
    // still down, so it does not stand for every finger.
    EXPECT_TRUE(f.pointer.pressedThisFrame && f.pointer.releasedThisFrame && !f.pointer.down);

    // The first finger's id is free again; the second still holds 1.
    t.Feed({Finger(SDL_FINGERDOWN, 99, 0, 0), Finger(SDL_FINGERUP, 78, 0, 0)});
    EXPECT_EQ(f.events[0].pointerId, 0);
    EXPECT_EQ(f.events[1].pointerId, 1);
}

TEST(PlatformEvents, BackAndQuit)
{
    Translator t;
    InputFrame& f = t.Feed({Key(SDLK_ESCAPE), Key(SDLK_ESCAPE, 1), Key(SDLK_AC_BACK), Key(SDLK_a), Window(SDL_WINDOWEVENT_CLOSE),
                            Plain(SDL_QUIT)});
    // Held keys repeat; closing the window also posts SDL_QUIT: each counts once.
    EXPECT_EQ(Types(f), (std::vector<T>{T::Back, T::Back, T::Quit}));
    // Quit was already delivered, so a further reason to quit adds no event, yet the request stays
    // set in later frames.
    t.Feed({Plain(SDL_APP_TERMINATING)});
    EXPECT_TRUE(f.events.empty());
    EXPECT_TRUE(t.translator.Router().QuitRequested());
}

TEST(PlatformEvents, PauseAndResumeAreDeliveredOncePerChange)
{
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<T> expected;
    };
    // Lost focus and leaving the screen overlap, so Resume comes only when no reason to pause is
    // left. In the second case the restore alone gives nothing, and the focus gained after it
    // gives the Resume.
    const std::vector<Case> cases = {
        {"minimise: focus goes too", {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED)}, {T::Pause}},
        {"minimise and restore", {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_RESTORED),
                                  Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {T::Pause, T::Resume}},
        {"restored but another window has the focus", {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_MINIMIZED),
                                                       Window(SDL_WINDOWEVENT_RESTORED)},
         {T::Pause}},
        {"focus alone", {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {T::Pause, T::Resume}},
        {"app to the background and back", {Plain(SDL_APP_WILLENTERBACKGROUND), Plain(SDL_APP_DIDENTERBACKGROUND),
                                            Plain(SDL_APP_DIDENTERFOREGROUND)},
         {T::Pause, T::Resume}},
        {"nothing changes", {Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)}, {}},
    };
    for (const Case& c : cases) {
        // A fresh translator for each case, so no pause carries over; it starts out running, which
        // is why the last case expects no Resume.
        Translator t;
        // The empty Feed only begins the frame; the case's events are a vector, which Feed's
        // initializer_list cannot take.
        InputFrame& f = t.Feed({});
        for (const SDL_Event& e : c.events) t.translator.Translate(e, f);
        EXPECT_EQ(Types(f), c.expected) << c.name;
    }
}

TEST(PlatformEvents, PausingLiftsAFingerThatIsDown)
{
    // Its release would never come: the window lost the mouse or the app left the screen.
    Translator t;
    InputFrame& f = t.Feed({MouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), Window(SDL_WINDOWEVENT_FOCUS_LOST),
                            MouseButton(SDL_MOUSEBUTTONUP, 50, 50)});
    // The lift comes before the Pause, at the last known position, (50, 50) doubled. The real
    // release that follows finds no finger down and adds nothing.
    ASSERT_EQ(Types(f), (std::vector<T>{T::PointerDown, T::PointerUp, T::Pause}));
    EXPECT_EQ(f.events[1].position, (Vec2{100, 100}));
    EXPECT_FALSE(f.pointer.down);
}

TEST(HeadlessPlatform, DeliversPushedEventsAtAFixedStepWithoutAWindow)
{
    HeadlessPlatformDef def;
    def.width = 540;
    def.height = 960;
    HeadlessPlatform platform(def);
    EXPECT_FALSE(platform.HasGlContext());
    EXPECT_EQ(platform.DrawableSize(), (WindowSize{540, 960}));
    // With no step set in the definition, each frame lasts a sixtieth of a second.
    EXPECT_DOUBLE_EQ(platform.WaitNextFrame(), 1.0 / 60.0);

    InputFrame f;
    platform.Push({T::PointerDown, {10, 20}, 0});
    platform.Push({T::Pause, {}, 0});
    platform.Push({T::Pause, {}, 0});
    platform.Push({T::Back, {}, 0});
    platform.PollEvents(f);
    // The pause lifts the finger first; the second pause is no change.
    EXPECT_EQ(Types(f), (std::vector<T>{T::PointerDown, T::PointerUp, T::Pause, T::Back}));
    EXPECT_TRUE(platform.Paused());
    EXPECT_FALSE(platform.QuitRequested());
    // The first poll emptied the queue, so nothing is delivered twice.
    platform.PollEvents(f);
    EXPECT_TRUE(f.events.empty());

    // A zero dimension is refused by the constructor.
    EXPECT_THROW(HeadlessPlatform(HeadlessPlatformDef{false, 0, 10, 1.0 / 60}), PlatformError);
}
