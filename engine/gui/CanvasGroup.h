#pragma once
// Fades a whole subtree and switches its input off: alpha multiplies every
// graphic below, blocksRaycasts false makes the subtree invisible to the hit
// test, interactable false greys out and disables every button below.
// Nested groups multiply and combine.

#include "engine/gui/UiBehaviour.h"

namespace engine {

class CanvasGroup : public UiBehaviour {
public:
    CanvasGroup() : UiBehaviour(UiKind::CanvasGroup) {}

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

} // namespace engine
