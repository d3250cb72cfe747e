// The shipped game screen by screen, as a player's finger meets it: every
// template under res/Prefab/ instantiates in the running game and every
// screen opens without a warning; every button a screen's template declares
// is reached by the real hit test at its centre and, tapped, visibly does
// something.

#include "support/GameFixture.h"
#include "support/StartSceneGame.h"

#include "game/app/AutomationSections.h"
#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/automation/StateSections.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Decimal.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateStore.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using game::UIType;

namespace {

const std::filesystem::path kRes = DG_RES_DIR;

// Resource paths ("Prefab/UI/MainUI") of every template file below Prefab/.
std::vector<std::string> TemplatePaths()
{
    std::vector<std::string> out;
    const auto prefab = kRes / "Prefab";
    if (!std::filesystem::is_directory(prefab)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefab)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        auto relative = std::filesystem::relative(entry.path(), kRes);
        relative.replace_extension();
        out.push_back(relative.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The paths ("panel/watchBtn") of the nodes that carry a button in a
// screen's template file, read from the file itself.
std::vector<std::string> DeclaredButtons(UIType type)
{
    std::ifstream in(kRes / "Prefab/UI" / (std::string(game::UITypeName(type)) + ".json"));
    if (!in) return {};
    const nlohmann::json root = nlohmann::json::parse(in);
    std::vector<std::string> out;
    std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& n, const std::string& path) {
        for (const auto& c : n.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "Button") out.push_back(path);
        for (const auto& child : n.value("children", nlohmann::json::array())) {
            if (!child.contains("name")) continue;
            walk(child, path.empty() ? child["name"].get<std::string>() : path + "/" + child["name"].get<std::string>());
        }
    };
    walk(root, "");
    return out;
}

std::string PathOf(const engine::Node* node)
{
    if (!node) return "nothing";
    std::string path = node->Name();
    for (const engine::Node* n = node->Parent(); n; n = n->Parent()) path = n->Name() + "/" + path;
    return path;
}

bool IsWithin(const engine::Node* node, const engine::Node& ancestor)
{
    for (; node; node = node->Parent())
        if (node == &ancestor) return true;
    return false;
}

// The shipped game in a World of its own: the start scene on the shipped
// resources with a save in memory, the embedded cloud store in a scratch
// folder, the silent audio device and a scripted ad network that fills
// nothing (so every video button meets "not ready" and says so).
class ShippedGame {
public:
    explicit ShippedGame(bool tutorialDone = true, const std::function<void(engine::KeyValueStore&)>& seed = {})
        : game(Def(tutorialDone, seed)), world(game.World())
    {
        // The storage start-up answers through the cloud worker.
        for (int i = 0; i < 5000 && !game::DBMgr::Ins().isInit; ++i) {
            world.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Frames(60);
    }

    engine::ScriptedAdNetwork* ads = nullptr;
    engine::StateSections* sections = nullptr;
    game_test::StartSceneGame game;
    engine::World& world;

    game_test::StartSceneDef Def(bool tutorialDone, const std::function<void(engine::KeyValueStore&)>& seed)
    {
        game_test::StartSceneDef def;
        def.resourceRoot = kRes;
        def.systemClock = true;
        auto store = std::make_unique<engine::MemoryKeyValueStore>();
        // A returning player: the garage opens, not the tutorial race.
        if (tutorialDone) {
            store->SetString("UserId", "every-screen-test");
            store->SetInt("IsFirstIn", 1);
        }
        if (seed) seed(*store);
        store->Commit();
        def.services.store = std::move(store);
        def.services.adId = game_test::kDefaultAdId;
        def.moreServices = [this](engine::World& w, game::GameServices& services) {
            auto network = std::make_unique<engine::ScriptedAdNetwork>(w.MainQueue());
            ads = network.get();
            services.adNetwork = std::move(network);
        };
        def.beforeScene = [this](engine::World& w) {
            sections = &w.SetService(std::make_unique<engine::StateSections>());
            game::AddGameStateSections(w, *sections);
        };
        return def;
    }

    engine::UiSystem& Ui() { return world.GetService<engine::UiSystem>(); }
    game::UIMgr& Screens() { return *game::UIMgr::ins; }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }

    // Back to the garage alone: no race, no other screen, no test ad, time
    // running.
    void Garage()
    {
        engine::Scene& scene = world.GetScene();
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            engine::Node& root = *scene.Root(i);
            if (root.Name() != "TestAd" || !root.ActiveSelf()) continue;
            if (engine::Node* close = root.Find("adCloseBtn"); close && close->GetComponentInChildren<engine::Button>())
                close->GetComponentInChildren<engine::Button>()->onClick.Invoke();
            Frames(2);
            root.SetActive(false);
        }
        if (game::GameMgr::ins && (game::GameMgr::ins->isPlay || Screens().GetUI(UIType::GameUI)))
            game::GameMgr::ins->CloseGame();
        for (auto& [type, node] : Screens().uiDic)
            if (type != UIType::MainUI && node->ActiveSelf()) Screens().CloseUI(type);
        world.Time().SetTimeScale(1);
        Screens().OpenUI(UIType::MainUI);
        Frames(2);
    }
    // A race of the stored stage, past its countdown.
    void Race()
    {
        Garage();
        game::GameMgr::ins->StartGame(game::PlayerDate::ins->CarModelId());
        Frames(4 * 60);
    }

    // Everything a player could see change: every node of every canvas (its
    // active flag and its text), the time scale, a quit, and the game's
    // state sections (the player's values, the race, the ads).
    std::map<std::string, std::string> Look()
    {
        std::map<std::string, std::string> out;
        std::function<void(const engine::Node&, const std::string&)> walk = [&](const engine::Node& n, const std::string& path) {
            out[path] = n.ActiveSelf() ? "on" : "off";
            if (auto* text = n.GetComponent<engine::Text>()) out[path + "#text"] = text->GetText();
            if (auto* image = n.GetComponent<engine::UiImage>()) out[path + "#fill"] = std::to_string(image->FillAmount());
            if (auto* b = n.GetComponent<engine::Button>()) out[path + "#interactable"] = b->interactable ? "yes" : "no";
            for (std::size_t i = 0; i < n.ChildCount(); ++i) walk(*n.Child(i), path + "/" + n.Child(i)->Name() + "." + std::to_string(i));
        };
        engine::Scene& scene = world.GetScene();
        for (std::size_t i = 0; i < scene.RootCount(); ++i) walk(*scene.Root(i), scene.Root(i)->Name() + "." + std::to_string(i));
        out["roots"] = std::to_string(scene.RootCount());
        out["timeScale"] = std::to_string(world.Time().TimeScale());
        out["quit"] = world.App().QuitRequested() ? "yes" : "no";
        engine::StateSections::Json state;
        sections->DescribeInto(state);
        std::function<void(const engine::StateSections::Json&, const std::string&)> leaves =
            [&](const engine::StateSections::Json& v, const std::string& key) {
                if (v.is_object())
                    for (auto& [name, member] : v.items()) leaves(member, key + "/" + name);
                else out[key] = v.dump();
            };
        leaves(state, "state");
        return out;
    }
};

} // namespace

// Every template instantiates in the running game, and every screen type
// opens (both ways where its argument chooses), runs and closes, without a
// single warning or error in the log.
TEST(EveryScreen, EveryTemplateInstantiatesAndEveryScreenOpensWithoutAWarning)
{
    const std::vector<std::string> paths = TemplatePaths();
    ASSERT_FALSE(paths.empty()) << "no templates under " << (kRes / "Prefab");
    ASSERT_TRUE(std::find(paths.begin(), paths.end(), "Prefab/UI/MainUI") != paths.end());

    engine::log::Capture log;
    {
        ShippedGame game;
        auto& templates = game.world.GetService<engine::TemplateStore>();
        engine::Node& bench = game.world.GetScene().CreateNode("TemplateBench");
        bench.AddComponent<engine::RectTransform>();
        bench.AddComponent<engine::Canvas>();
        for (const std::string& path : paths) {
            // The start scene is the running game itself.
            if (path == game::kStartScenePath) continue;
            SCOPED_TRACE(path);
            try {
                engine::Node& copy = templates.Instantiate(path, &bench);
                game.Frames(1);
                copy.SetActive(false);
                game.world.GetScene().Destroy(copy);
                game.Frames(1);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
        game.world.GetScene().Destroy(bench);

        struct Open {
            UIType type;
            game::UIArgs args;
        };
        std::vector<Open> opens;
        for (int t = 0; t < game::kUITypeCount; ++t) {
            const auto type = static_cast<UIType>(t);
            if (type == UIType::TipsUI) opens.push_back({type, {std::any(std::string("No free parking space"))}});
            else if (type == UIType::ResultUI || type == UIType::BoxRewardUI) {
                opens.push_back({type, {std::any(true)}});
                opens.push_back({type, {std::any(false)}});
            } else opens.push_back({type, {}});
        }
        for (const Open& o : opens) {
            const std::string name(game::UITypeName(o.type));
            SCOPED_TRACE(name);
            game.Garage();
            if (o.type == UIType::GameUI || o.type == UIType::ReviveUI || o.type == UIType::PauseUI) game.Race();
            game::UIBase* screen = game.Screens().OpenUI(o.type, o.args);
            ASSERT_NE(screen, nullptr) << name << " did not open";
            game.Frames(30);
            game.Screens().CloseUI(o.type);
            game.Frames(2);
        }
        game.Garage();
        game.Frames(10 * 60);
    }
    for (std::size_t i = 0; i < log.Lines().size(); ++i)
        if (log.Levels()[i] >= engine::log::Level::Warn) ADD_FAILURE() << "logged: " << log.Lines()[i];
}

// Each screen in a situation where a player meets it; every button its
// template declares must be reached at its centre by the hit test and must
// visibly do something when tapped there.
TEST(EveryScreen, EveryDeclaredButtonIsReachedByTheFingerAndDoesSomething)
{
    // The tutorial overlay shows on the first race only.
    {
        ShippedGame fresh(false);
        auto* hud = fresh.Screens().GetUI(UIType::GameUI);
        ASSERT_NE(hud, nullptr) << "a new player's first launch races at once";
        engine::Node* overlay = hud->GetNode().Find("guideBtn");
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(overlay->ActiveInHierarchy());
        engine::Vec2 corners[4];
        fresh.Ui().Layout();
        ASSERT_TRUE(overlay->GetComponent<engine::RectTransform>()->GetScreenCorners(corners));
        const engine::Vec2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
        EXPECT_TRUE(IsWithin(fresh.Ui().RaycastTop(centre), *overlay));
        fresh.Ui().PointerDown(centre);
        fresh.Frames(1);
        fresh.Ui().PointerUp(centre);
        fresh.Frames(1);
        EXPECT_FALSE(overlay->ActiveSelf()) << "GameUI/guideBtn: the tap did not start the race";
    }


    ShippedGame game;
    game::PlayerDate& player = *game::PlayerDate::ins;

    struct Situation {
        UIType type;
        const char* name;
        std::function<void()> reach;
        // A situation made for one button (a panel that covers the rest of
        // its screen) is tried on that button alone.
        const char* onlyButton = nullptr;
    };
    auto open = [&](UIType type, game::UIArgs args = {}) {
        return [&game, type, args] {
            game.Garage();
            ASSERT_NE(game.Screens().OpenUI(type, args), nullptr) << game::UITypeName(type);
        };
    };
    const std::vector<Situation> situations = {
        {UIType::MainUI, "the garage", [&] { game.Garage(); }},
        {UIType::MainUI, "a new best car", [&] {
             game.Garage();
             auto* garage = dynamic_cast<game::MainUI*>(game.Screens().GetUI(UIType::MainUI));
             ASSERT_NE(garage, nullptr);
             garage->ShowNewBestCar(player.UnlockCarLevel());
         }, "newCarPanel"},
        {UIType::CarChooseUI, "the car chooser", open(UIType::CarChooseUI)},
        {UIType::GuideUI, "the help", open(UIType::GuideUI)},
        {UIType::LevelUI, "the quit question", open(UIType::LevelUI)},
        {UIType::TimeItemUI, "the boost panel", open(UIType::TimeItemUI)},
        {UIType::PowerUI, "the energy panel", [&] {
             player.SetPhyNum(5);
             open(UIType::PowerUI)();
         }},
        {UIType::GetCoinsUI, "the free coins panel", [&] {
             player.SetVideoGetGold(engine::Decimal(250));
             open(UIType::GetCoinsUI)();
         }},
        {UIType::OffLineUI, "the offline panel", [&] {
             player.SetOffLineGetGold(engine::Decimal(900));
             open(UIType::OffLineUI)();
         }},
        {UIType::BoxRewardUI, "the reward box", [&] {
             game.Race();
             game.Screens().OpenUI(UIType::BoxRewardUI, {std::any(true)});
         }},
        {UIType::GameUI, "a race", [&] { game.Race(); }},
        {UIType::PauseUI, "the pause menu", [&] {
             game.Race();
             game.Screens().OpenUI(UIType::PauseUI);
             game.world.Time().SetTimeScale(0);
         }},
        {UIType::ReviveUI, "the revive offer", [&] {
             game.Race();
             game.Screens().OpenUI(UIType::ReviveUI);
         }},
        {UIType::ResultUI, "a won race", [&] {
             game.Race();
             game.Screens().OpenUI(UIType::ResultUI, {std::any(true)});
         }},
        {UIType::ResultUI, "a lost race", [&] {
             game.Race();
             game.Screens().OpenUI(UIType::ResultUI, {std::any(false)});
         }},
    };

    // Which declared buttons some situation showed to a finger.
    std::map<std::string, bool> tapped;
    for (int t = 0; t < game::kUITypeCount; ++t) {
        const auto type = static_cast<UIType>(t);
        for (const std::string& path : DeclaredButtons(type)) tapped[std::string(game::UITypeName(type)) + "/" + path] = false;
    }
    for (const Situation& s : situations) {
        const std::string screenName(game::UITypeName(s.type));
        for (const std::string& path : DeclaredButtons(s.type)) {
            if (s.onlyButton && path != s.onlyButton) continue;
            const std::string name = screenName + "/" + path;
            SCOPED_TRACE(name + " in " + s.name);
            s.reach();
            if (::testing::Test::HasFatalFailure()) return;
            game::UIBase* screen = game.Screens().GetUI(s.type);
            ASSERT_NE(screen, nullptr) << s.name << " has no open " << screenName;
            engine::Node* button = screen->GetNode().Find(path);
            ASSERT_NE(button, nullptr) << name << " is not in the screen";
            if (!button->ActiveInHierarchy()) continue;
            tapped[name] = true;

            engine::Vec2 corners[4];
            game.Ui().Layout();
            ASSERT_TRUE(button->GetComponent<engine::RectTransform>()->GetScreenCorners(corners)) << name;
            const engine::Vec2 centre{(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4,
                                      (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4};
            const engine::Node* top = game.Ui().RaycastTop(centre);
            EXPECT_TRUE(IsWithin(top, *button)) << name << " in " << s.name << ": the finger lands on "
                                                << PathOf(top);

            // What changes by itself over as many frames as the tap takes
            // (countdowns, pulses) proves nothing about the tap.
            const auto before = game.Look();
            game.Frames(6);
            const auto idle = game.Look();
            game.Ui().PointerDown(centre);
            game.Frames(1);
            game.Ui().PointerUp(centre);
            game.Frames(5);
            const auto after = game.Look();
            auto get = [](const std::map<std::string, std::string>& look, const std::string& key) {
                const auto it = look.find(key);
                return it == look.end() ? std::string("(absent)") : it->second;
            };
            std::set<std::string> keys;
            for (const auto& entry : idle) keys.insert(entry.first);
            for (const auto& entry : after) keys.insert(entry.first);
            std::vector<std::string> changed;
            for (const std::string& key : keys) {
                const bool moving = get(before, key) != get(idle, key);
                if (!moving && get(idle, key) != get(after, key)) changed.push_back(key);
            }
            EXPECT_FALSE(changed.empty()) << name << " in " << s.name << ": the tap changed nothing a player could see";
        }
    }
    game.Garage();
    for (const auto& [name, seen] : tapped) {
        if (name == "GameUI/guideBtn") continue; // checked above on a first launch
        EXPECT_TRUE(seen) << name << " is never shown to a finger";
    }
}

namespace {

struct Box {
    float x0, y0, x1, y1;
    bool Inside(const Box& o) const { return x0 >= o.x0 - 0.5f && y0 >= o.y0 - 0.5f && x1 <= o.x1 + 0.5f && y1 <= o.y1 + 0.5f; }
    bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box ScreenBox(const engine::Node& node)
{
    engine::Vec2 c[4];
    if (!node.GetComponent<engine::RectTransform>() || !node.GetComponent<engine::RectTransform>()->GetScreenCorners(c))
        throw std::logic_error("no screen rectangle for " + PathOf(&node));
    Box b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

} // namespace

// A full garage earning at triple rate shows its longest income tips: each
// stays inside its own slot, clear of the slot's level badge, of every other
// tip and of the screen's edge. In a race, the HUD steps aside for the
// screens of its end: nothing of it shows or takes a finger around them.
TEST(EveryScreen, TipsKeepToTheirSlotsAndTheHudStepsAsideForTheEndOfARace)
{
    ShippedGame game(true, [](engine::KeyValueStore& store) {
        store.SetString("PosCarId", "28|28|27|26|25|24|23|22|21|20|19|18|");
        store.SetInt("CarAllLevel", 300);
        store.SetInt("CarAllLevelOld", 300);
        store.SetInt("CarPosUnlockLevel", 5);
        store.SetInt("UnlockCarLevel", 28);
        store.SetFloat("SpeedThreeSecods", 600);
        // Just saved: the boost is still running at start-up.
        store.SetString("LastOutTime", std::to_string(std::time(nullptr)));
    });
    game.Garage();
    game.Ui().SetScreenSize(540, 960);
    // Until an income tick has shown every tip.
    std::vector<const engine::Node*> tips;
    for (int i = 0; i < 6 * 60 && tips.size() < 12; ++i) {
        game.Frames(1);
        tips.clear();
        game::UIBase* garage = game.Screens().GetUI(UIType::MainUI);
        ASSERT_NE(garage, nullptr);
        for (int s = 1; s <= 12; ++s) {
            engine::Node* tip = game::UIBase::FindTf(*game::UIBase::FindTf(garage->GetNode(), "pos" + std::to_string(s)), "waveText");
            if (tip && tip->ActiveInHierarchy() && !tip->GetComponent<engine::Text>()->GetText().empty()) tips.push_back(tip);
        }
    }
    ASSERT_EQ(tips.size(), 12u) << "no income tick showed a tip on every car";
    game.Ui().Layout();
    const Box screen{0, 0, 540, 960};
    std::vector<Box> boxes;
    for (const engine::Node* tip : tips) {
        const engine::Node& slot = *tip->Parent()->Parent();
        const Box box = ScreenBox(*tip);
        const std::string name = slot.Name() + " \"" + tip->GetComponent<engine::Text>()->GetText() + "\"";
        EXPECT_TRUE(box.Inside(ScreenBox(slot))) << name << " leaves its slot";
        EXPECT_FALSE(box.Overlaps(ScreenBox(*slot.Find("levelTag")))) << name << " covers the level badge";
        EXPECT_TRUE(box.Inside(screen)) << name << " is cut at the screen's edge";
        for (std::size_t j = 0; j < boxes.size(); ++j) EXPECT_FALSE(box.Overlaps(boxes[j])) << name << " overlaps another tip";
        boxes.push_back(box);
    }

    game.Ui().SetScreenSize(640, 1136);
    game.Race();
    game::UIBase* hud = game.Screens().GetUI(UIType::GameUI);
    ASSERT_NE(hud, nullptr);
    const char* parts[] = {"stageText", "roadText", "NitBtn", "leftConBtn", "rightConBtn"};
    for (UIType end : {UIType::ReviveUI, UIType::BoxRewardUI, UIType::ResultUI}) {
        SCOPED_TRACE(std::string(game::UITypeName(end)));
        game.Screens().OpenUI(end, end == UIType::ReviveUI ? game::UIArgs{} : game::UIArgs{std::any(false)});
        game.Frames(2);
        EXPECT_EQ(hud->GetNode().GetComponent<engine::CanvasGroup>()->alpha, 0.0f) << "the HUD still shows";
        game.Ui().Layout();
        for (const char* part : parts) {
            const Box b = ScreenBox(*game::UIBase::FindTf(hud->GetNode(), part));
            const engine::Node* top = game.Ui().RaycastTop({(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2});
            EXPECT_FALSE(IsWithin(top, hud->GetNode())) << part << " still takes the finger";
        }
        game.Screens().CloseUI(end);
        game.Frames(2);
        EXPECT_EQ(hud->GetNode().GetComponent<engine::CanvasGroup>()->alpha, 1.0f) << "the HUD is back for the race";
    }
}
