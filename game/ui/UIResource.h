#pragma once
// The map from screen type to screen class. The screens' classes live in the
// folders above this one, so the map starts empty and the start-up wiring
// (app/) fills it when the start scene's factory is made.

#include "game/ui/UIBase.h"
#include "game/ui/UIType.h"

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

#include <array>

namespace game {

class UIResource : public engine::Component {
public:
    static inline UIResource* ins = nullptr;

    // Attaches a screen of one class to go and returns it.
    using ScreenMaker = UIBase& (*)(engine::Node& go);

    // T is the class of screens of type tp; a later call for tp replaces it.
    template <typename T>
    void Register(UIType tp)
    {
        Register(tp, [](engine::Node& go) -> UIBase& { return go.AddComponent<T>(); });
    }
    void Register(UIType tp, ScreenMaker make);

    // Attaches a new instance of the class of tp to go and returns it; its
    // creation step runs at once. Nothing for a type outside the enumeration
    // or one whose class nobody registered.
    UIBase* AddComponent(engine::Node& go, UIType tp);

protected:
    void Awake() override { ins = this; }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }

private:
    std::array<ScreenMaker, kUITypeCount> makers{};
};

} // namespace game
