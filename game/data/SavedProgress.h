#pragma once
// The player's progress in the form the save store and the cloud snapshot
// keep it: money as 32-bit floats, the slots as one text, flags as ints.
// One field per saved key, named after it; SavedKeys.h says which values
// each accepts.

#include <cstdint>
#include <string>

namespace game {

struct SavedProgress {
    std::string UserId;
    float Gold = 0;
    float Diamond = 0;
    float VideoGetGold = 0;
    std::int32_t UnlockCarLevel = 0;
    std::string PosCarId;
    std::int32_t RoadId = 0;
    std::string CarModelId;
    std::int32_t RanBuyCarId = 0;
    std::int32_t CarAllLevel = 0;
    std::string LastOutTime;
    std::int32_t PhyNum = 0;
    float SpeedDoubleSeconds = 0;
    float SpeedThreeSecods = 0;
    std::int32_t SpeedIsAllDay = 0;
    float OffLineGetGold = 0;
    std::int32_t CarPosUnlockLevel = 0;
    std::int32_t IsFirstIn = 0;
    // The cloud object of this device; written by the storage layer only.
    std::string YunId;
    // Saves behind this progress, counted by the storage layer at each save:
    // how a start tells the newer of the local save and a cloud copy.
    std::int32_t SaveCount = 0;

    bool operator==(const SavedProgress&) const = default;
};

} // namespace game
