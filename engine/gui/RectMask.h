#pragma once
// Clips the subtree below to this node's rectangle (its screen-aligned
// bounds): nothing outside it is drawn or hit. A scroll view's viewport
// carries one.

#include "engine/gui/UiBehaviour.h"

namespace engine {

class RectMask : public UiBehaviour {
public:
    RectMask() : UiBehaviour(UiKind::RectMask) {}
};

} // namespace engine
