#pragma once
// The root of a UI tree, or a nested canvas inside one.
//
// A root canvas (no enabled canvas above it) scales the design to the
// screen: the scale factor blends, in log space, screen width over the
// reference width and screen height over the reference height by
// matchWidthOrHeight (0: match width, the game's portrait setting). Its
// rectangle is the screen in canvas units: 640 wide on every phone, as tall
// as the aspect ratio gives. It also sets its node's local scale so that the
// canvas is worldHeight world units tall: game code that moves UI nodes by
// world positions (flying coins, merge halves) works in those units.
//
// A canvas node without a RectTransform gets one that fills its parent.
//
// Draw order: root canvases and nested canvases with overrideSorting are
// drawn in ascending sortingOrder (ties: the canvas enabled earlier first);
// a nested canvas without it draws with its parent, in tree order.

#include "engine/core/Math.h"
#include "engine/gui/UiBehaviour.h"

#include <cstdint>
#include <string>

namespace engine {

class Node;
class RectTransform;

class Canvas : public UiBehaviour {
public:
    static constexpr Vec2 kDesignSize{640, 1136};

    Canvas() : UiBehaviour(UiKind::Canvas) {}

    bool overrideSorting = false;
    int sortingOrder = 0;
    // Kept for templates; every UI canvas shares one sorting layer, so only
    // sortingOrder decides.
    std::string sortingLayerName = "Default";

    Vec2 referenceResolution = kDesignSize;
    float matchWidthOrHeight = 0;
    // World units the root canvas spans vertically; 0 or less: one world
    // unit per canvas unit. 10 is what an orthographic UI camera of size 5
    // gives, the scale the game's effect distances are tuned for.
    float worldHeight = 10;

    // The outermost enabled canvas at or above a node, or null.
    static Canvas* RootCanvasOf(const Node& node);
    bool IsRootCanvas() const;
    // Whether this canvas draws as a batch of its own (root, or overriding).
    bool IsSortingRoot() const { return IsRootCanvas() || overrideSorting; }

    // Screen size in pixels, set by the UI system (640 x 1136 until then).
    Vec2 ScreenSize() const { return screenSize; }
    void SetScreenSize(Vec2 size);
    // Canvas units to screen pixels; 1 on the design screen.
    float ScaleFactor() const;
    // The root canvas's rectangle size in canvas units.
    Vec2 Size() const;

    // Canvas space (the root canvas node's local space, origin at the screen
    // centre, y up) to screen pixels (origin top-left, y down).
    Mat4 ScreenFromCanvas() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvasPoint) const;

    // Writes the root canvas's rectangle and node scale from the screen
    // size; the UI system calls it before each layout pass.
    void ApplyScreen();

    // Order in which canvases were enabled, for ties in sorting.
    std::uint64_t EnableSequence() const { return enableSequence; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    Vec2 screenSize = kDesignSize;
    std::uint64_t enableSequence = 0;
    RectTransform* rect = nullptr;
    // The last scale factor and what it was worked out from: the layout pass
    // fits every root canvas to the screen each frame, and the factor's
    // logarithms cost more than the rest of that.
    struct Scale {
        Vec2 screen{0, 0};
        Vec2 reference{0, 0};
        float match = 0;
        float factor = 0;
        bool known = false;
    };
    mutable Scale scale;
};

} // namespace engine
