/*
 * Builds a whole game from the start scene and lets a test drive it by hand, frame by frame,
 * through one World. The constructor binds references to the game's singletons, stores the player
 * data and delivers the first ad fills, so a test begins with ads loaded and no race started. From
 * then on the input helpers change state, Step lets time pass, and the lookups read the outcome
 * back through the same UIMgr. Time moves only inside calls that step the world, so checks made
 * right after a click see what its listeners did at once.
 */
#include "game/RaceWorld.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraController.h"
#include "game/garage/CarModelMgr.h"
#include "game/race_ui/GameUI.h"
#include "game/race_ui/ResultUI.h"
#include "game/race_ui/ReviveUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiSystem.h"

#include <stdexcept>

namespace race_test {
namespace {

// Null when the start scene lacks it.
template <typename T>
T& Required(T* part, const char* what)
{
    // Thrown from the constructor's initializer list, so a missing part ends the test with its
    // name instead of binding a reference to null.
    if (!part) throw std::logic_error(std::string("RaceWorld: the start scene has no ") + what);
    return *part;
}

game_test::CountingScreen& MakeGarage(game::UIMgr& ui)
{
    engine::Node* node = ui.uiRoot->CreateChild("MainUI");
    auto& screen = node->AddComponent<game_test::CountingScreen>(game::UIType::MainUI, game::UILayer::Main);
    screen._init();
    node->SetActive(false);
    ui.uiDic[game::UIType::MainUI] = node;
    return screen;
}

// Null both when the screen is not open and when the open one is not a T.
template <typename T>
T* Open(const game::UIMgr& ui, game::UIType type)
{
    return dynamic_cast<T*>(ui.GetUI(type));
}

} // namespace

// Runs while the game member is being initialized, so it may use only members declared before it:
// cloudDir and scripted.
game_test::StartSceneDef RaceWorld::Def(const RaceWorldDef& def)
{
    game_test::StartSceneDef out;
    out.resourceRoot = def.resourceRoot;
    out.nowSeconds = game_test::kDefaultNow;
    out.cloudDir = cloudDir.Path();
    out.services.adId = game_test::kDefaultAdId;
    // The services own the network; scripted keeps a plain pointer to it. It is written during the
    // construction of game, which is why scripted is declared first: declared later, its null
    // initializer would wipe the pointer.
    out.moreServices = [this](engine::World& w, game::GameServices& services) {
        auto network = std::make_unique<engine::ScriptedAdNetwork>(w.MainQueue());
        scripted = network.get();
        services.adNetwork = std::move(network);
    };
    // The tests set the player data up themselves and start races by hand.
    out.boot = false;
    return out;
}

// Members initialize in the order of their declaration: game fills scripted before network
// dereferences it, playerCam precedes camera, and uiMgr precedes mainUI.
RaceWorld::RaceWorld(RaceWorldDef def)
    : game(Def(def)),
      world(game.World()),
      network(*scripted),
      audio(static_cast<engine::SilentAudioDevice&>(world.GetService<engine::AudioDevice>())),
      sceneRoot(game.Scene()),
      roads(Required(game::GameMgr::ins ? game::GameMgr::ins->roads.Get() : nullptr, "track root")),
      playerCam(Required(game::GameMgr::ins ? game::GameMgr::ins->playerCam.Get() : nullptr, "race camera")),
      uiMgr(Required(game::UIMgr::ins, "UIMgr")),
      gameMgr(Required(game::GameMgr::ins, "GameMgr")),
      player(Required(game::PlayerDate::ins, "PlayerDate")),
      ads(Required(game::GoogleMobileAdsMgr::Ins, "GoogleMobileAdsMgr")),
      camera(Required(playerCam.GetComponent<game::CameraController>(), "CameraController")),
      carModel(Required(game::CarModelMgr::ins, "CarModelMgr")),
      mainUI(MakeGarage(uiMgr))
{
    player.SetRoadId(def.roadId);
    player.SetIsFirstIn(def.isFirstIn);
    player.SetCarModelId(def.carModelId);
    // Order matters: Init comes first, FillAds answers the loads then under way, and the frame
    // after it delivers those answers.
    ads.Init();
    FillAds();
    Step();
}

RaceWorld::~RaceWorld() = default;

void RaceWorld::Step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) world.Step(dt);
}

// Adding 0.5 before the cast rounds to the nearest frame: 0.05 s gives 3 frames, 0.005 s gives
// none.
void RaceWorld::Seconds(float seconds) { Step(static_cast<int>(seconds * 60 + 0.5f)); }

void RaceWorld::PressBack()
{
    world.App().SetBackPressed(true);
    world.Step(1.0f / 60);
    // Cleared after a single frame, or each later Step would see another press.
    world.App().SetBackPressed(false);
}

void RaceWorld::FingerDown(engine::Vec2 point)
{
    auto& ui = world.GetService<engine::UiSystem>();
    // Layout comes first so that the point meets current positions, even of a screen opened since
    // the last frame.
    ui.Layout();
    ui.PointerDown(point);
}

void RaceWorld::FingerUp(engine::Vec2 point)
{
    auto& ui = world.GetService<engine::UiSystem>();
    ui.Layout();
    ui.PointerUp(point);
}

void RaceWorld::Tap(engine::Vec2 point)
{
    FingerDown(point);
    // Lets one frame run with the finger held; the release itself is not followed by a frame.
    Step();
    FingerUp(point);
}

void RaceWorld::Click(game::UIType screen, std::string_view child)
{
    game::UIBase* open = uiMgr.GetUI(screen);
    if (!open) throw std::logic_error("RaceWorld::Click(): screen " + std::string(game::UITypeName(screen)) + " is not open");
    engine::Node* node = game::UIBase::FindTf(open->GetNode(), child);
    if (!node || !node->GetComponent<engine::Button>())
        throw std::logic_error("RaceWorld::Click(): no button \"" + std::string(child) + "\"");
    // Runs the listeners directly, with no hit test and no look at interactable, so a test can
    // also press a disabled button.
    node->GetComponent<engine::Button>()->onClick.Invoke();
}

void RaceWorld::FillAds()
{
    // Loaded and showing ads are skipped; a load that begins later needs another call.
    for (const auto& ad : network.Ads())
        if (ad->Loading()) ad->Fill();
}

game::GameUI* RaceWorld::Hud() const { return Open<game::GameUI>(uiMgr, game::UIType::GameUI); }
game::ReviveUI* RaceWorld::Revive() const { return Open<game::ReviveUI>(uiMgr, game::UIType::ReviveUI); }
game::ResultUI* RaceWorld::Result() const { return Open<game::ResultUI>(uiMgr, game::UIType::ResultUI); }
bool RaceWorld::IsOpen(game::UIType type) const { return uiMgr.GetUI(type) != nullptr; }

const std::string& RaceWorld::TextOf(game::UIType screen, std::string_view child) const
{
    // LoadedUI also finds a closed screen, which GetUI does not. The result refers to the label's
    // own text, so a caller comparing before and after a change must copy it.
    game::UIBase* loaded = uiMgr.LoadedUI(screen);
    if (!loaded) throw std::logic_error("RaceWorld::TextOf(): screen " + std::string(game::UITypeName(screen)) + " never opened");
    engine::Node* node = game::UIBase::FindTf(loaded->GetNode(), child);
    if (!node || !node->GetComponent<engine::Text>())
        throw std::logic_error("RaceWorld::TextOf(): no text \"" + std::string(child) + "\"");
    return node->GetComponent<engine::Text>()->GetText();
}

int RaceWorld::SoundCount(std::string_view clip) const { return audio.OnceCount("Music/" + std::string(clip)); }

bool RaceWorld::RunUntil(const std::function<bool()>& cond, float seconds)
{
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    // Tests cond before each frame, so one that already holds costs no time, and once more after
    // the last. It must bear being called again after it has held.
    for (int i = 0; i < frames && !cond(); ++i) Step();
    return cond();
}

void RaceWorld::StartRace() { gameMgr.StartGame(player.CarModelId()); }

void RaceWorld::StartRaceAndGo()
{
    StartRace();
    // At most 600 frames, ten seconds at 60 Hz, so a stuck countdown fails instead of hanging.
    for (int i = 0; i < 600 && !gameMgr.isPlay; ++i) Step();
    if (!gameMgr.isPlay) throw std::logic_error("RaceWorld::StartRaceAndGo(): the countdown never reached \"Go!\"");
}

} // namespace race_test
