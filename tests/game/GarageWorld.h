#pragma once
// A garage ready to play, for the garage tests: the shipped start scene on
// the shipped resources (screens, tables, sounds, art) with the game's
// services (a memory save store, the silent audio device), its boot
// component switched off, and the player data set up as a new player's
// (five open slots, best level 1, the shop offering level 1) without the
// storage start-up. The car icons
// come from a small atlas made here, so the tests do not hang on the
// shipped one.
//
// Fingers go through the real UI event system, at the centre of the nodes
// they aim at, on the 640 x 1136 design screen.

#include "support/StartSceneGame.h"

#include "engine/core/Decimal.h"
#include "engine/core/Math.h"
#include "engine/world/World.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Node;
class SilentAudioDevice;
class SpriteAtlas;
} // namespace engine

namespace game {
class CarItem;
class GameMgr;
class GiftItem;
class MainUI;
class PlayerDate;
class UIBase;
class UIMgr;
} // namespace game

namespace garage_test {

struct GarageWorldDef {
    std::uint64_t seed = 1;
    // Slots open from the start: 1 .. openSlots.
    int openSlots = 5;
    int unlockCarLevel = 1;
    // Stored slot records (entry s - 1 for slot s), restored at the first opening.
    std::vector<std::string> posCarId{};
};

class GarageWorld {
public:
    explicit GarageWorld(GarageWorldDef def = {});
    ~GarageWorld();
    GarageWorld(const GarageWorld&) = delete;
    GarageWorld& operator=(const GarageWorld&) = delete;

    std::unique_ptr<engine::SpriteAtlas> carAtlas;
    game_test::StartSceneGame game;
    engine::World& world;
    engine::SilentAudioDevice& audio;
    engine::Node& sceneRoot;
    game::UIMgr& uiMgr;
    game::GameMgr& gameMgr;
    game::PlayerDate& player;

    // Opens the garage and runs its first frame (the first opening).
    game::MainUI& Open();
    game::MainUI& Garage() const;
    void Step(int frames = 1, float dt = 1.0f / 60);
    // Frames of 1/60 s until `seconds` of game time have passed.
    void Seconds(float seconds);

    engine::Node& Slot(int s) const;
    // What stands on a slot, or null.
    game::CarItem* Car(int s) const;
    game::GiftItem* Gift(int s) const;
    // Slot numbers of the cars and their levels, ascending by slot: {slot, level}.
    std::vector<std::pair<int, int>> Board() const;
    // Sum of the level weights of the cars on the board.
    int BoardScore() const;

    // Screen point at the centre of a node's rectangle.
    engine::Vec2 Centre(const engine::Node& node) const;
    // A finger presses at `from`, moves to `to` and lifts there, within one frame.
    void Drag(engine::Vec2 from, engine::Vec2 to);
    void Drag(const engine::Node& from, const engine::Node& to) { Drag(Centre(from), Centre(to)); }
    void Tap(const engine::Node& node) { Tap(Centre(node)); }
    void Tap(engine::Vec2 at);
    // The button on the garage's child `name`, clicked as a finger would.
    void Click(const std::string& name);
    // The back key goes down for one frame.
    void PressBack();

    // The tip on screen, or empty.
    std::string Tip() const;
    int Plays(const std::string& sound) const;
    // Gold per second and price of a car level, from the shipped car_level table.
    static engine::Decimal Coins(int level);
    static engine::Decimal Price(int level);
};

} // namespace garage_test
