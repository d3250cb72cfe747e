#pragma once
// The cold start: starts the ad service, loads the saved progress (local
// store first, refreshed from the cloud backup) behind the loading screen,
// then sends a returning player to the garage and a first-time player
// straight into a race whose HUD shows the tutorial.

#include "engine/scene/Component.h"

#include <memory>

namespace game {

class GameMain : public engine::Component {
public:
    // The ad service and the advertising identifier (the result is not
    // kept). Ad trouble never holds the start-up up: it is logged.
    void AdmobInit();
    // Loading screen, storage start-up, player data, then BeginGame. A
    // failed data load is logged and leaves the loading screen up.
    void InitDB();
    // The garage for a returning player; otherwise the loading screen stays
    // and FirstIn follows after 0.7 s of game time.
    void BeginGame();
    // The first race, with the current car. A race start that fails is
    // logged and leaves the loading screen up.
    void FirstIn();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // The storage start-up's answer holds a weak reference: it does nothing
    // once this component has gone.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

} // namespace game
