#pragma once
// The fixed map from screen type to screen class.

#include "game/ui/UIBase.h"
#include "game/ui/UIType.h"

#include "engine/scene/Component.h"

namespace engine {
class Node;
}

namespace game {

class UIResource : public engine::Component {
public:
    static inline UIResource* ins = nullptr;

    // Attaches a new instance of the class of tp to go and returns it; its
    // creation step runs at once. Nothing for a type outside the enumeration
    // or one whose class is not part of this build.
    UIBase* AddComponent(engine::Node& go, UIType tp);

protected:
    void Awake() override { ins = this; }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }
};

} // namespace game
