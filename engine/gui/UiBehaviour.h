#pragma once
// Base of the UI toolkit's components. The UI system walks the canvas trees
// every frame; one cast to this base and a switch on the kind tell it what a
// component is, instead of a chain of casts per node.

#include "engine/scene/Component.h"

#include <cstdint>

namespace engine {

enum class UiKind : std::uint8_t { RectTransform, Canvas, CanvasGroup, RectMask, Graphic, Button, ScrollRect, Other };

class UiBehaviour : public Component {
public:
    UiKind Kind() const { return kind; }

protected:
    explicit UiBehaviour(UiKind k) : kind(k) {}

private:
    UiKind kind;
};

} // namespace engine
