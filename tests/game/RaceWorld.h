#pragma once
// A race ready to run, for the race flow and race screen tests: a World on
// a resource root (tests/data/RaceFixtures by default: small car, effect,
// shadow and floor templates with box colliders, a car table and six stages
// with a distinct reward each, described in its road_new table; the shipped
// screens, start scene, textures, fonts and sounds), the game's services
// (physics included) with a scripted ad network and the silent audio
// device, and the shipped start scene with its boot component switched off:
// the screen manager, the race controller with its track root and race
// camera, the player data, the ad manager, the model stand. The garage
// screen is a stand-in that counts its opens. Stage 1, the
// default, is one wide slab: the car drives and drifts on it for seconds
// without falling or finishing.
//
// Fingers go through the real UI event system at screen points of the
// 640 x 1136 design size.

#include "support/GameFixture.h"
#include "support/StartSceneGame.h"

#include "game/ui/UIType.h"

#include "engine/core/Math.h"
#include "engine/world/World.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Node;
class ScriptedAdNetwork;
class SilentAudioDevice;
class Text;
} // namespace engine

namespace game {
class CameraController;
class CarModelMgr;
class GameMgr;
class GameUI;
class GoogleMobileAdsMgr;
class PlayerDate;
class ResultUI;
class ReviveUI;
class UIBase;
class UIMgr;
} // namespace game

namespace race_test {

inline const std::filesystem::path kFixtureRoot = DG_TEST_DATA_DIR "/RaceFixtures";

struct RaceWorldDef {
    std::filesystem::path resourceRoot = kFixtureRoot;
    int roadId = 1;
    // 1: the tutorial has been dismissed before.
    int isFirstIn = 1;
    std::string carModelId = "1";
};

// Screen points (design pixels, origin top-left) of the HUD's controls.
inline constexpr engine::Vec2 kLeftControl{150, 600};
inline constexpr engine::Vec2 kRightControl{490, 600};
inline constexpr engine::Vec2 kNitroButton{320, 886};
inline constexpr engine::Vec2 kScreenCentre{320, 568};

class RaceWorld {
public:
    explicit RaceWorld(RaceWorldDef def = {});
    ~RaceWorld();
    RaceWorld(const RaceWorld&) = delete;
    RaceWorld& operator=(const RaceWorld&) = delete;

    game_test::TempDir cloudDir;
    engine::ScriptedAdNetwork* scripted = nullptr;
    game_test::StartSceneGame game;
    engine::World& world;
    engine::ScriptedAdNetwork& network;
    engine::SilentAudioDevice& audio;
    engine::Node& sceneRoot;
    engine::Node& roads;
    engine::Node& playerCam;
    game::UIMgr& uiMgr;
    game::GameMgr& gameMgr;
    game::PlayerDate& player;
    game::GoogleMobileAdsMgr& ads;
    game::CameraController& camera;
    game::CarModelMgr& carModel;
    game_test::CountingScreen& mainUI;

    // Whole frames of dt seconds; Seconds rounds to whole 60 Hz frames.
    void Step(int frames = 1, float dt = 1.0f / 60);
    void Seconds(float seconds);
    // One frame in which the device back key went down.
    void PressBack();
    // A finger down, up, or both (one frame apart), through the UI system.
    void FingerDown(engine::Vec2 point);
    void FingerUp(engine::Vec2 point);
    void Tap(engine::Vec2 point);
    // The onClick listeners of the named button of an open screen, as a tap
    // on it would run them.
    void Click(game::UIType screen, std::string_view child);

    // Answers every ad load under way with a fill; the answers arrive at the
    // next frame.
    void FillAds();

    // The open screen of that type, or null.
    game::GameUI* Hud() const;
    game::ReviveUI* Revive() const;
    game::ResultUI* Result() const;
    bool IsOpen(game::UIType type) const;
    // A text label below an open or closed screen.
    const std::string& TextOf(game::UIType screen, std::string_view child) const;
    int SoundCount(std::string_view clip) const;

    // The start of a race: StartGame with the stored car, as the garage's
    // play button does, then frames until "Go!" has started the car.
    void StartRace();
    void StartRaceAndGo();
    // Frames until cond holds; false when it did not within the seconds.
    bool RunUntil(const std::function<bool()>& cond, float seconds);

private:
    game_test::StartSceneDef Def(const RaceWorldDef& def);
};

} // namespace race_test
