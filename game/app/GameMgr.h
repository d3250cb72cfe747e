#pragma once
// The race controller: starts a race for a car, resumes it after a revive,
// and tears it down back to the garage. It lives on a node of the start
// scene and registers itself when that node is created.

#include "engine/scene/Component.h"

#include <string>

namespace game {

class GameMgr : public engine::Component {
public:
    static inline GameMgr* ins = nullptr;

    // Race live.
    bool isPlay = false;
    // The one revive of this race has been used.
    bool isRevive = false;
    // Which screen a rewarded video pays: 1 result, 2 revive, 3 boost, 4 offline.
    int admobIndex = 0;

    void StartGame(const std::string& carId);
    void CloseGame();

protected:
    void Awake() override { ins = this; }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }
};

} // namespace game
