#pragma once
// The race controller: turns the garage into a race and back. It builds the
// track of the player's stage, loads or reuses the chosen car, places it,
// points the follow camera at it, opens the race HUD and leaves the start to
// the HUD's countdown; it starts the car at "Go!", resumes it after a
// revive, and tears the race down when the player leaves. It also carries
// the race-wide flags the car, the screens and the ad manager read (isPlay,
// isRevive, admobIndex: declared in RaceFlow, which is how the folders below
// app/ reach them). It lives on a node of the start scene and registers
// itself when that node is created.

#include "game/driving/RaceCar.h"
#include "game/ui/RaceFlow.h"

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <map>
#include <string>

namespace engine {
class ComponentEntry;
class Node;
} // namespace engine

namespace game {

class Player;

class GameMgr : public engine::Component, public RaceFlow, public RaceCar {
public:
    static inline GameMgr* ins = nullptr;

    // The track root, parent of the floors and of every loaded car, and the
    // race camera; both set in the start scene.
    engine::NodeHandle roads;
    engine::NodeHandle playerCam;
    // The current car and its controller.
    Player* player = nullptr;
    engine::NodeHandle carPlayer;
    // Resource folders of the car templates and of their effects.
    std::string carPrePath = "Prefab/Cars/";
    std::string particlePrePath = "Prefab/Particle/";
    // Where a race puts the car: world position, Euler angles in degrees
    // (facing -Z), local scale.
    engine::Vec3 startPos{-4.93f, 0, -3.61f};
    engine::Vec3 startRot{0, 180, 0};
    engine::Vec3 startScale{0.6f, 0.6f, 0.6f};
    // Every car loaded so far, by car id; they stay, inactive under roads,
    // between races.
    std::map<std::string, engine::NodeHandle> carList;

    // Builds and opens a race for the car id, ending in the HUD's countdown.
    void StartGame(const std::string& carLevel) override;
    // Creates the car of this id under roads with its nitro flames and
    // trails, and caches it.
    engine::Node& LoadCar(const std::string& carLevel);
    // Puts the car and its active descendants on the car render layer.
    static void SetCarLayer(engine::Node& car);
    // Gives root a shadow caster unless an active one exists.
    void LoadShadowProjector(engine::Node& root);
    // Starts the open HUD's countdown with a cleared progress.
    void CloseLoading();
    // "Go!": the race is live and the car drives.
    void StarPlay() override;
    // After a revive video: the race resumes through a new countdown.
    void ReGame() override;
    // Tears the race down and opens the garage.
    void CloseGame() override;

    // Scene values: "roads", "playerCam" (node references), "startPos",
    // "startRot", "startScale".
    static void ReadSettings(GameMgr& mgr, engine::ComponentEntry& entry);

    Player* CurrentPlayer() const override { return player; }
    void ForgetPlayer(const Player& gone) override
    {
        if (player == &gone) player = nullptr;
    }

    // Render layer of a racing car.
    static constexpr int carLayer = 9;

protected:
    void Awake() override
    {
        ins = this;
        RaceFlow::ins = this;
        RaceCar::ins = this;
    }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
        if (RaceFlow::ins == this) RaceFlow::ins = nullptr;
        if (RaceCar::ins == this) RaceCar::ins = nullptr;
    }
};

} // namespace game
