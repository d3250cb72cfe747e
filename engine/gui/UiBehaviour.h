#pragma once
// Base of the UI toolkit's components. The UI system walks the canvas trees
// every frame; the family tag and a switch on the kind tell it what a
// component is, with no cast per component.

#include "engine/scene/Component.h"

#include <cstdint>

namespace engine {

enum class UiKind : std::uint8_t { RectTransform, Canvas, CanvasGroup, RectMask, Graphic, Button, ScrollRect, Other };

class UiBehaviour : public Component {
public:
    static constexpr unsigned char kFamily = 1;
    UiKind Kind() const { return kind; }
    // The component as a UI behaviour, or null.
    static UiBehaviour* Of(Component& c) { return c.Family() == kFamily ? static_cast<UiBehaviour*>(&c) : nullptr; }

protected:
    explicit UiBehaviour(UiKind k) : Component(kFamily), kind(k) {}

private:
    UiKind kind;
};

} // namespace engine
