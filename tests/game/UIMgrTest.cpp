/*
 * Opens, closes and looks up screens through the screen manager, then checks what remains in its
 * dictionary, in the scene, in the log and in the time scale. The fixture registers the component
 * and screen types before any screen is opened, since a screen is made from a template plus the
 * class for its type. Closing a screen only hides it from the open lookup: the instance stays
 * loaded and is used again. Buttons are pressed by invoking their listeners, and the world is
 * stepped only where game time or the removal of nodes matters.
 */
#include "game/app/ComponentTypes.h"
#include "game/app/GameMgr.h"
#include "game/app/ScreenTypes.h"
#include "game/ui/LevelUI.h"
#include "game/ui/PauseUI.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiSystem.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>

using namespace game;

namespace {

// A World with the screen framework of the start scene and small screen
// templates, stepped at 60 frames a second.
struct Screens : ::testing::Test {
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/ScreenFixtures", 0, nullptr}};
    // Not owned: the component lives on the GameMain node, so the pointer is good for as long as
    // the world is.
    UIMgr* mgr = nullptr;

    void SetUp() override
    {
        // Types go in first because the registry is then moved into the template store, after
        // which this local one is no longer usable.
        engine::ComponentRegistry registry;
        RegisterComponentTypes(registry);
        world.SetService(std::make_unique<engine::TemplateStore>(world, std::move(registry)));
        engine::UiSystem::Install(world);
        engine::Node& main = world.GetScene().CreateNode("GameMain");
        main.AddComponent<GameMgr>();
        game::RegisterScreenTypes(main.AddComponent<UIResource>());
        engine::Node& root = world.GetScene().CreateNode("UIRoot");
        root.AddComponent<engine::Canvas>();
        mgr = &main.AddComponent<UIMgr>();
        // The manager puts its screens under this node, so it has to be set before a test opens
        // the first one.
        mgr->uiRoot = &root;
    }
    // Adding 0.5 before the cast rounds to the nearest whole frame, so a product that lands just
    // under an integer does not lose a step: 0.9 s gives 54 steps.
    void Seconds(float s)
    {
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) world.Step(1.0f / 60);
    }
    // Goes straight to the button's listeners, with no pointer, layout or hit test involved. The
    // child must exist and carry a Button, as neither lookup is checked.
    void Click(UIBase& screen, const char* child)
    {
        UIBase::FindTf(screen.GetNode(), child)->GetComponent<engine::Button>()->onClick.Invoke();
    }
};

} // namespace

TEST_F(Screens, OpeningTwiceGivesOneInstanceAndClosedScreensAreAbsent)
{
    EXPECT_EQ(mgr->GetUI(UIType::GuideUI), nullptr);
    mgr->CloseUI(UIType::GuideUI); // never opened: nothing happens
    UIBase* first = mgr->OpenUI(UIType::GuideUI);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNode().Name(), "GuideUI");
    EXPECT_EQ(mgr->OpenUI(UIType::GuideUI), first);
    EXPECT_EQ(mgr->uiRoot->ChildCount(), 1u);
    EXPECT_EQ(mgr->GetUI(UIType::GuideUI), first);

    Click(*first, "closeBtn");
    EXPECT_EQ(mgr->GetUI(UIType::GuideUI), nullptr);
    // Show() toggles: the closed screen comes back as the same instance, and the second call
    // closes it again.
    mgr->Show(UIType::GuideUI);
    EXPECT_EQ(mgr->GetUI(UIType::GuideUI), first);
    mgr->Show(UIType::GuideUI);
    EXPECT_EQ(mgr->GetUI(UIType::GuideUI), nullptr);
}

TEST_F(Screens, DrawOrderIsTheLayerTimesTen)
{
    const std::pair<UIType, int> cases[] = {
        {UIType::TipsUI, 120}, {UIType::LoadingUI, 130}, {UIType::GuideUI, 80}, {UIType::LevelUI, 100}, {UIType::PauseUI, 110}};
    for (auto [type, order] : cases) {
        // The string is there for the tips screen, which refuses to open without one. Each canvas
        // is checked right after its own open, so it does not matter if a later screen closes the
        // tip.
        UIBase* screen = mgr->OpenUI(type, {std::any(std::string("hello"))});
        ASSERT_NE(screen, nullptr) << UITypeName(type);
        auto* canvas = screen->GetNode().GetComponent<engine::Canvas>();
        EXPECT_TRUE(canvas->overrideSorting);
        EXPECT_EQ(canvas->sortingOrder, order) << UITypeName(type);
    }
}

TEST_F(Screens, AMissingTemplateFailsTheOpenAndRegistersNothing)
{
    engine::log::Capture log;
    // The template path is this prefix followed directly by the type's name, so the prefix must
    // keep its trailing slash.
    mgr->uiLoadPath = "Prefab/Nowhere/";
    EXPECT_EQ(mgr->OpenUI(UIType::GuideUI), nullptr);
    EXPECT_TRUE(mgr->uiDic.empty());
    EXPECT_TRUE(log.Contains("Prefab/Nowhere/GuideUI"));
}

// A template that lacks a child its screen needs gives no half-built
// screen: the open fails, nothing is registered or left in the scene, and
// the log names the missing child. The next open tries again.
TEST_F(Screens, AScreenWhoseCreationStepFailsIsDiscardedAndTheLogNamesTheChild)
{
    engine::log::Capture log;
    mgr->uiLoadPath = "Prefab/Broken/";
    EXPECT_EQ(mgr->OpenUI(UIType::ResultUI, {std::any(true)}), nullptr);
    EXPECT_EQ(mgr->GetUI(UIType::ResultUI), nullptr);
    // GetUI() would also be null for a screen that is merely closed; LoadedUI() being null shows
    // that no instance was kept at all.
    EXPECT_EQ(mgr->LoadedUI(UIType::ResultUI), nullptr);
    EXPECT_TRUE(mgr->uiDic.empty());
    // The discarded node is only expected to be gone from the root once a frame has run.
    world.Step(1.0f / 60);
    EXPECT_EQ(mgr->uiRoot->ChildCount(), 0u) << "the half-built screen is destroyed";
    EXPECT_TRUE(log.Contains("Prefab/Broken/ResultUI")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("\"watchBtn\"")) << ::testing::PrintToString(log.Lines());

    // Without this the next check could be met by the message from the first attempt.
    log.Clear();
    EXPECT_EQ(mgr->OpenUI(UIType::ResultUI, {std::any(true)}), nullptr);
    EXPECT_TRUE(log.Contains("\"watchBtn\"")) << ::testing::PrintToString(log.Lines());
}

// A tip answers a tap on the screen it was shown over: a screen that comes
// up after it takes it away instead of lying under it, while a tip shown
// over an open screen, or a screen opened again, leaves it be.
TEST_F(Screens, ANewScreenTakesAwayTheTipLeftFromTheLastOne)
{
    mgr->ShowTips("Not unlocked yet");
    ASSERT_NE(mgr->GetUI(UIType::TipsUI), nullptr);
    mgr->OpenUI(UIType::GuideUI);
    EXPECT_EQ(mgr->GetUI(UIType::TipsUI), nullptr);

    mgr->ShowTips("Lack of Gold Coins");
    mgr->OpenUI(UIType::GuideUI);
    EXPECT_NE(mgr->GetUI(UIType::TipsUI), nullptr) << "the screen was already open";
    mgr->ShowTips("No free parking space");
    EXPECT_NE(mgr->GetUI(UIType::TipsUI), nullptr);
    mgr->OpenUI(UIType::LevelUI);
    EXPECT_EQ(mgr->GetUI(UIType::TipsUI), nullptr);
}

TEST_F(Screens, ATipLastsOneSecondOfGameTimeAndANewTipRestartsIt)
{
    mgr->ShowTips("Lack of Gold Coins");
    auto* tips = dynamic_cast<TipsUI*>(mgr->GetUI(UIType::TipsUI));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->myText->GetText(), "Lack of Gold Coins");
    Seconds(0.5f);
    mgr->ShowTips("No free parking space");
    // 1.4 s have passed since the first tip but only 0.9 s since the second, so it is still up;
    // 0.2 s more makes 1.1 s and closes it. The tips pointer stays usable because both calls share
    // one instance.
    Seconds(0.9f);
    EXPECT_NE(mgr->GetUI(UIType::TipsUI), nullptr);
    EXPECT_EQ(tips->myText->GetText(), "No free parking space");
    Seconds(0.2f);
    EXPECT_EQ(mgr->GetUI(UIType::TipsUI), nullptr);

    // Time scale 0 holds a tip until play resumes.
    mgr->ShowTips("Car level is full");
    world.Time().SetTimeScale(0);
    Seconds(3);
    EXPECT_NE(mgr->GetUI(UIType::TipsUI), nullptr);
    world.Time().SetTimeScale(1);
    Seconds(1.1f);
    EXPECT_EQ(mgr->GetUI(UIType::TipsUI), nullptr);
}

TEST_F(Screens, EveryWayOutOfThePauseAndQuitDialogsRestoresTheTimeScale)
{
    for (const char* button : {"btn1", "btn2", "closeBtn"}) {
        // Stopped anew on each pass, or the 1 left by the previous button would let a button that
        // restores nothing go unnoticed.
        world.Time().SetTimeScale(0);
        UIBase* pause = mgr->OpenUI(UIType::PauseUI);
        Click(*pause, button);
        EXPECT_EQ(world.Time().TimeScale(), 1.0f) << button;
        EXPECT_EQ(mgr->GetUI(UIType::PauseUI), nullptr) << button;
    }
    for (const char* button : {"btn2", "closeBtn"}) {
        world.Time().SetTimeScale(0);
        UIBase* level = mgr->OpenUI(UIType::LevelUI);
        Click(*level, button);
        EXPECT_EQ(world.Time().TimeScale(), 1.0f) << button;
        EXPECT_EQ(mgr->GetUI(UIType::LevelUI), nullptr) << button;
    }
    UIBase* level = mgr->OpenUI(UIType::LevelUI);
    // The remaining button asks the application to quit. It only raises a request, so the test can
    // go on and read it.
    Click(*level, "btn1");
    EXPECT_TRUE(world.App().QuitRequested());
}

TEST_F(Screens, CloseBtnIsBoundByExactNameOnly)
{
    UIBase* pause = mgr->OpenUI(UIType::PauseUI);
    // The template holds both spellings, and only the exact one gets the close listener. The last
    // check shows that FindTf() looks below the node it is given and does not match the node
    // itself.
    EXPECT_EQ(UIBase::FindTf(pause->GetNode(), "closeBtn")->GetComponent<engine::Button>()->onClick.ListenerCount(), 1u);
    EXPECT_EQ(UIBase::FindTf(pause->GetNode(), "CloseBtn")->GetComponent<engine::Button>()->onClick.ListenerCount(), 0u);
    EXPECT_EQ(UIBase::FindTf(pause->GetNode(), "PauseUI"), nullptr);
}

// The typed lookups give the screen as its own class while it is open, and
// nothing for a closed screen or a class the screen is not; a screen handed
// an argument it cannot use says which one it wanted.
TEST_F(Screens, TypedLookupsAndArgumentsNameWhatTheyExpect)
{
    EXPECT_EQ(mgr->GetUI<TipsUI>(), nullptr);
    EXPECT_EQ(mgr->LoadedUI<TipsUI>(), nullptr);
    mgr->ShowTips("hello");
    TipsUI* tips = mgr->GetUI<TipsUI>();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(static_cast<UIBase*>(tips), mgr->GetUI(UIType::TipsUI));
    EXPECT_EQ(mgr->GetUI<PauseUI>(UIType::TipsUI), nullptr) << "the tips screen is no pause menu";

    // No argument, an int, and a const char*: std::any matches the exact stored type, so a C
    // string is not taken for a std::string.
    for (const UIArgs& args : {UIArgs{}, UIArgs{std::any(7)}, UIArgs{std::any("a C string")}}) {
        try {
            // The screen is already loaded here, and the refusal leaves OpenUI() as an exception,
            // unlike a failed creation step, which returns null.
            mgr->OpenUI(UIType::TipsUI, args);
            ADD_FAILURE() << "a tip without a string message opened";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("TipsUI::Show(): the first argument must be the message"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(tips->myText->GetText(), "hello") << "a refused argument changes nothing";

    const UIArgs args{std::any(true), std::any(std::string("x"))};
    EXPECT_EQ(*UIArg<bool>(args, 0), true);
    // A wrong type and an index past the end both give null; a bool is not converted to int.
    EXPECT_EQ(UIArg<int>(args, 0), nullptr);
    EXPECT_EQ(*UIArg<std::string>(args, 1), "x");
    EXPECT_EQ(UIArg<bool>(args, 2), nullptr);

    tips->Close();
    EXPECT_EQ(mgr->GetUI<TipsUI>(), nullptr);
    EXPECT_EQ(mgr->LoadedUI<TipsUI>(), tips);
    PauseUI* pause = mgr->OpenUI<PauseUI>();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(mgr->GetUI<PauseUI>(), pause);
}
