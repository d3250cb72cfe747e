#pragma once
// Callbacks for a finger going down on, and coming up from, a node (the up
// arrives wherever the finger is released). Drag gestures pass through it
// to the scroll view or drag handler above. A node may carry several
// triggers; each gets every event.

#include "engine/gui/PointerHandlers.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiBehaviour.h"
#include "engine/gui/UiEvent.h"
#include "engine/scene/Node.h"

#include <utility>

namespace engine {

enum class PointerTriggerType { PointerDown, PointerUp };

class PointerTrigger : public UiBehaviour, public PointerDownHandler, public PointerUpHandler {
public:
    PointerTrigger() : UiBehaviour(UiKind::Other) {}

    UiEvent<PointerEventData&> onPointerDown;
    UiEvent<PointerEventData&> onPointerUp;

    void AddEntry(PointerTriggerType type, UiEvent<PointerEventData&>::Listener callback)
    {
        (type == PointerTriggerType::PointerDown ? onPointerDown : onPointerUp).AddListener(std::move(callback));
    }

    void OnPointerDown(PointerEventData& data) override { onPointerDown.Invoke(data); }
    void OnPointerUp(PointerEventData& data) override { onPointerUp.Invoke(data); }

protected:
    void Awake() override { EnsureRectTransform(GetNode()); }
};

} // namespace engine
