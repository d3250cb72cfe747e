#pragma once
// How the nitro button reads its gauge ("NitNum"'s fill) to the player:
// while it fills, the flame is dimmed and the button greyed under the
// sweeping gauge, and the label counts the percentage up; full, the button
// lights up, says "NITRO" and a glow behind it pulses to be pressed; while
// a burn runs it glows hot, says "BOOST!" and the glow spins. Only the
// look: the fill and whether the button can be pressed stay GameUI's (the
// template gives the button no disabled tint of its own, so that this is
// the one look it has).

#include "engine/scene/NodeHandle.h"

namespace engine {
class Node;
class Text;
class UiImage;
} // namespace engine

namespace game {

class NitroGauge {
public:
    enum class Look { Filling, Full, Burning };

    // "NitBtn" with its children "NitNum" (the gauge), "icon" and "label";
    // glow, when the template has one, lies behind the button. Throws naming
    // a missing child.
    void Bind(engine::Node& button, engine::Node* glow);

    // One frame: the gauge's fill (0 to 1) and whether a burn runs.
    void Step(float dt, float fill, bool burning);

    Look Current() const { return look; }
    bool Bound() const { return button != nullptr; }

private:
    void Enter(Look next);
    void ShowPercent(int percent);

    engine::NodeHandle button;
    engine::UiImage* face = nullptr;
    engine::UiImage* icon = nullptr;
    engine::Text* label = nullptr;
    engine::NodeHandle glow;
    engine::UiImage* glowImage = nullptr;
    float glowAlpha = 1;
    Look look = Look::Full;
    bool entered = false;
    // The percentage the label shows while filling; -1 when it shows a word.
    int shownPercent = -1;
    float clock = 0;
};

} // namespace game
