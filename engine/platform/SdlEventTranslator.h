#pragma once
// SDL events to InputEvents: the left mouse button and every finger are
// pointers, Escape and the Android back key are Back, the arrow keys Left
// and Right and the space bar are KeyDown and KeyUp, closing the window is
// Quit, and focus, minimising and the app going to the background drive
// pause and resume. Kept apart from the window so it can be fed by hand.

#include "engine/platform/InputRouter.h"
#include "engine/platform/Platform.h"

#include <SDL_events.h>

#include <array>

namespace engine {

class SdlEventTranslator {
public:
    // Mouse positions come in window coordinates and touches normalised to
    // 0..1; both are turned into drawable pixels with these sizes.
    void SetSizes(WindowSize window, WindowSize drawable);

    void Translate(const SDL_Event& event, InputFrame& input);

    InputRouter& Router() { return router; }
    const InputRouter& Router() const { return router; }

private:
    int FingerSlot(SDL_FingerID finger, bool claim);
    void Touch(const SDL_TouchFingerEvent& touch, InputEventType type, InputFrame& input);

    InputRouter router;
    WindowSize window{1, 1};
    WindowSize drawable{1, 1};
    // Which SDL finger owns each pointer id; the mouse shares id 0 with the first finger.
    struct Finger {
        bool used = false;
        SDL_FingerID id = 0;
    };
    std::array<Finger, InputRouter::kMaxPointers> fingers{};
};

} // namespace engine
