#pragma once
// The shipped stage with the most floors, found by laying every stage on
// the running game's track and taking it down again.

#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/track/RoadMgr2.h"

#include <cstddef>

namespace bench {

inline int LongestStage()
{
    game::RoadMgr2& track = game::RoadMgr2::Ins();
    track.trackRoot = game::GameMgr::ins->roads;
    const int stages = static_cast<int>(game::CfgMgr::Ins().GetCfg("road_new").Count());
    int best = 1;
    std::size_t most = 0;
    for (int s = 1; s <= stages; ++s) {
        track.CreateRoad(s);
        if (track.floorList.size() > most) {
            most = track.floorList.size();
            best = s;
        }
    }
    track.ClearFloor();
    return best;
}

} // namespace bench
