#include "game/ui/UIMgr.h"

#include "game/ui/UIResource.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <exception>
#include <string>

namespace game {
namespace {

// What GetComponent<UIBase>() finds, told apart by the screens' family.
UIBase* ScreenOn(const engine::Node& go)
{
    for (std::size_t i = 0; i < go.ComponentCount(); ++i) {
        engine::Component& c = go.ComponentAt(i);
        if (c.IsDestroyed()) continue;
        if (UIBase* screen = UIBase::Of(c)) return screen;
    }
    return nullptr;
}

} // namespace

UIBase* UIMgr::OpenUI(UIType tp, const UIArgs& args)
{
    // A tip answers what was tapped on the screen below it; a new screen
    // coming up takes it away rather than have it cover the new screen.
    if (tp != UIType::TipsUI && !GetUI(tp) && GetUI(UIType::TipsUI)) CloseUI(UIType::TipsUI);
    // A screen whose object no longer exists is loaded again.
    engine::Node* go = Loaded(tp);
    if (!go) {
        go = Load(tp);
        if (!go) return nullptr;
        uiDic[tp] = go;
    }
    auto* screen = ScreenOn(*go);
    go->SetActive(true);
    screen->Show(args);
    return screen;
}

engine::Node* UIMgr::Load(UIType tp)
{
    const std::string path = uiLoadPath + std::string(UITypeName(tp));
    engine::Node* go = nullptr;
    try {
        if (!uiRoot) throw std::logic_error("the start scene gave no uiRoot");
        auto& templates = GetWorld().GetService<engine::TemplateStore>();
        go = &templates.Instantiate(path, uiRoot.Get());
        go->SetName(engine::TemplateStore::WithoutCloneSuffix(go->Name()));
        if (!UIResource::ins) throw std::logic_error("UIResource is not in the start scene");
        UIBase* screen = UIResource::ins->AddComponent(*go, tp);
        if (!screen) throw std::logic_error("no screen class for type " + std::to_string(static_cast<int>(tp)));
        // A half-built screen would crash later on the child it lacks.
        if (!screen->CreationError().empty())
            throw std::runtime_error("its creation step stopped: " + screen->CreationError());
        screen->_init();
        return go;
    } catch (const std::exception& e) {
        engine::log::Error("UIMgr::OpenUI(): cannot open screen \"{}\": {}", path, e.what());
        if (go) {
            go->SetActive(false);
            go->GetScene().Destroy(*go);
        }
        return nullptr;
    }
}

engine::Node* UIMgr::Loaded(UIType tp) const
{
    auto it = uiDic.find(tp);
    return it == uiDic.end() ? nullptr : it->second.Get();
}

void UIMgr::CloseUI(UIType tp)
{
    if (UIBase* screen = LoadedUI(tp)) screen->Close();
}

void UIMgr::_CloseUI(UIType tp)
{
    if (engine::Node* go = Loaded(tp)) go->SetActive(false);
}

UIBase* UIMgr::GetUI(UIType tp) const
{
    engine::Node* go = Loaded(tp);
    return go && go->ActiveSelf() ? ScreenOn(*go) : nullptr;
}

UIBase* UIMgr::LoadedUI(UIType tp) const
{
    engine::Node* go = Loaded(tp);
    return go ? ScreenOn(*go) : nullptr;
}

void UIMgr::Show(UIType tp)
{
    if (GetUI(tp)) CloseUI(tp);
    else OpenUI(tp);
}

void UIMgr::ShowTips(const std::string& tips) { OpenUI(UIType::TipsUI, {std::any(tips)}); }

} // namespace game
