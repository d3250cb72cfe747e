#pragma once
// A save file as bytes on disk: every key read straight from a copy of
// save.db (the game's own account of itself is never asked), and a save
// written by the harness before the game's first start, so that a round can
// begin from any progress.

#include <cstdint>
#include <filesystem>
#include <string>

namespace crash {

// The stored keys; a key that is missing reads as 0 or the empty text, as
// the game reads it.
struct StoredSave {
    bool fileExists = false;
    std::string userId;
    float gold = 0, diamond = 0, videoGetGold = 0, offLineGetGold = 0;
    int unlockCarLevel = 0;
    std::string posCarId;
    int roadId = 0;
    std::string carModelId;
    int ranBuyCarId = 0;
    int carAllLevel = 0;
    std::string lastOutTime;
    int phyNum = 0;
    float speedDoubleSeconds = 0, speedThreeSecods = 0;
    int speedIsAllDay = 0;
    int carPosUnlockLevel = 0;
    int isFirstIn = 0;
    std::string yunId;
    int saveCount = 0;
};

// Reads the save in `folder` (save.db and its write-ahead log) from a copy,
// so that opening it cannot change what the next start finds. Throws when
// the file exists but cannot be read as a save.
StoredSave ReadSave(const std::filesystem::path& folder);

// Writes `save` as the store's file save.db in `folder` (which must not hold
// one yet), in the store's format.
void WriteSave(const std::filesystem::path& folder, const StoredSave& save);

} // namespace crash
