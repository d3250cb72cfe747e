#pragma once
// Opens, finds and closes the screens by type. A screen's template is loaded
// and instantiated on its first open and kept for the rest of the process;
// later opens and closes only activate and deactivate it.

#include "game/ui/UIBase.h"
#include "game/ui/UIType.h"

#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <map>
#include <string>

namespace engine {
class Node;
}

namespace game {

class UIMgr : public engine::Component {
public:
    static inline UIMgr* ins = nullptr;

    // Every screen instance lives under this node (set in the start scene).
    engine::NodeHandle uiRoot;
    std::map<UIType, engine::NodeHandle> uiDic;
    std::string uiLoadPath = "Prefab/UI/";

    // Opens the screen (loading it on first use) and calls its Show. Null
    // when the screen cannot be loaded; the reason is in the log.
    UIBase* OpenUI(UIType tp, const UIArgs& args = {});
    // The screen's own Close, when it has been loaded.
    void CloseUI(UIType tp);
    // Deactivates a loaded screen; only UIBase::Close calls it.
    void _CloseUI(UIType tp);
    // The screen when it is loaded and open; null otherwise.
    UIBase* GetUI(UIType tp) const;
    // Closes an open screen, opens any other.
    void Show(UIType tp);
    void ShowTips(const std::string& tips);

    // The screen of a loaded type, open or closed (for tests and automation).
    UIBase* LoadedUI(UIType tp) const;

    // Typed lookups: GetUI<GameUI>() is the race HUD when it is open. With
    // the type given, T may be any class the screen derives from
    // (GetUI<RaceHud>(UIType::GameUI)). Null when the screen is not open, or
    // is not a T (a test's stand-in).
    template <typename T>
    T* GetUI() const
    {
        return GetUI<T>(T::screenType);
    }
    template <typename T>
    T* GetUI(UIType tp) const
    {
        return dynamic_cast<T*>(GetUI(tp));
    }
    template <typename T>
    T* LoadedUI() const
    {
        return LoadedUI<T>(T::screenType);
    }
    template <typename T>
    T* LoadedUI(UIType tp) const
    {
        return dynamic_cast<T*>(LoadedUI(tp));
    }
    // OpenUI, typed as GetUI<T>().
    template <typename T>
    T* OpenUI(const UIArgs& args = {})
    {
        return dynamic_cast<T*>(OpenUI(T::screenType, args));
    }

protected:
    void Awake() override { ins = this; }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }

private:
    engine::Node* Load(UIType tp);
    // The screen object of a loaded type; null when the type was never
    // loaded or its object no longer exists (it is then loaded anew).
    engine::Node* Loaded(UIType tp) const;
};

} // namespace game
