#pragma once
// The one table of the saved keys. Each entry says what a key is called,
// the kind the store keeps it as, its field in SavedProgress, the values a
// player can have (numbers: an interval; texts: a rule), a new player's
// value, and how the automation "player" section shows the live property.
//
// The table drives everything that names a key: the player data's load and
// save, the cloud snapshot written from the store and the check of one read
// back, and the "player" section. Adding a key is adding a row here and a
// field to SavedProgress.
//
// Ranges are those a player can reach, with room to spare; they exist so
// that a damaged save or a hostile snapshot cannot hand the game a value
// that breaks a table lookup, an amount of money or a time calculation.

#include "game/data/Const.h"
#include "game/data/PlayerDate.h"
#include "game/data/SavedProgress.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace game {

class DBMgr;

// The kind a key has in the store. The snapshot writes ints as whole
// numbers, floats as reals and strings as strings.
enum class SavedKind { Int, Float, String };

// What a text key accepts. Every rule accepts the empty text, which is what
// a key that was never written reads as.
enum class TextRule {
    // Printable ASCII, at most 64 characters.
    PlayerId,
    // Twelve slot entries (a car level, "0" for a gift box, or nothing),
    // each followed by "|".
    Slots,
    // A car level "1" .. "30"; "0" too, which the player data reads as "1".
    CarLevel,
    // Unix seconds as a whole number within 0 .. SavedLimits::lastTime.
    Time,
    // A cloud object id: ASCII letters and digits, at most 64.
    ObjectId,
};

struct SavedLimits {
    // Money: the largest exact decimal, as the nearest float rounds it
    // (2^96, one above the decimal's top, which loading saturates).
    static constexpr double money = 79228162514264337593543950336.0;
    // Boost seconds: they end at the first start on a new day, so a day.
    static constexpr double boostSeconds = 86400;
    // Stages: far past any shipped stage table, and far enough from the
    // 32-bit limit that winning a stage can never overflow.
    static constexpr int roadId = 1'000'000;
    // The car-level score: every slot holding a car of the top level.
    static constexpr int carAllLevel = PlayerDate::posCount * (2 * Const::carLevelMax - 1);
    // Garage stages: the rows of the garage table the stage update reads.
    static constexpr int garageStage = 8;
    // 9999-12-31 23:59:59 UTC: time stamps stay far from 64-bit trouble.
    static constexpr std::int64_t lastTime = 253'402'300'799;
    // Texts: the player id and a cloud object id.
    static constexpr std::size_t idLength = 64;
};

struct SavedKey {
    using Json = nlohmann::ordered_json;
    using Field = std::variant<std::int32_t SavedProgress::*, float SavedProgress::*, std::string SavedProgress::*>;
    using Show = Json (*)(const PlayerDate&);

    std::string_view name;
    SavedKind kind;
    Field field;
    // Numbers: the values a player can have, both ends included.
    double low = 0;
    double high = 0;
    // Texts: the rule they follow.
    TextRule rule = TextRule::PlayerId;
    // A new player's value, taken for a stored value outside the range.
    double number = 0;
    std::string_view text;
    // The player data's property for the automation "player" section; null
    // for a key that the player data does not own ("YunId").
    Show show = nullptr;
};

namespace saved_keys_detail {

using Json = SavedKey::Json;

constexpr SavedKey Int(std::string_view name, std::int32_t SavedProgress::*field, double low, double high, double fallback,
                       SavedKey::Show show)
{
    return {name, SavedKind::Int, field, low, high, TextRule::PlayerId, fallback, {}, show};
}

constexpr SavedKey Float(std::string_view name, float SavedProgress::*field, double high, SavedKey::Show show)
{
    return {name, SavedKind::Float, field, 0, high, TextRule::PlayerId, 0, {}, show};
}

constexpr SavedKey Text(std::string_view name, std::string SavedProgress::*field, TextRule rule, std::string_view fallback,
                        SavedKey::Show show)
{
    return {name, SavedKind::String, field, 0, 0, rule, 0, fallback, show};
}

inline Json Slots(const PlayerDate& p)
{
    Json slots = Json::array();
    for (const auto& s : p.PosCarId()) slots.push_back(s);
    return slots;
}

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

} // namespace saved_keys_detail

// Every saved key, in snapshot order (the player data saves in this order
// too). All but "YunId" and "SaveCount" belong to the player data; the
// storage layer writes those two.
inline constexpr std::array<SavedKey, 20> kSavedKeys = [] {
    using namespace saved_keys_detail;
    using P = const PlayerDate&;
    using S = SavedProgress;
    using L = SavedLimits;
    return std::array<SavedKey, 20>{{
        Text("UserId", &S::UserId, TextRule::PlayerId, "", [](P p) -> Json { return p.UserId(); }),
        Float("Gold", &S::Gold, L::money, [](P p) -> Json { return p.Gold().ToString(); }),
        Float("Diamond", &S::Diamond, L::money, [](P p) -> Json { return p.Diamond().ToString(); }),
        Float("VideoGetGold", &S::VideoGetGold, L::money, [](P p) -> Json { return p.VideoGetGold().ToString(); }),
        Int("UnlockCarLevel", &S::UnlockCarLevel, 1, Const::carLevelMax, 1, [](P p) -> Json { return p.UnlockCarLevel(); }),
        Text("PosCarId", &S::PosCarId, TextRule::Slots, "", &Slots),
        Int("RoadId", &S::RoadId, 1, L::roadId, 1, [](P p) -> Json { return p.RoadId(); }),
        Text("CarModelId", &S::CarModelId, TextRule::CarLevel, "1", [](P p) -> Json { return p.CarModelId(); }),
        Int("RanBuyCarId", &S::RanBuyCarId, 1, Const::carLevelMax, 1, [](P p) -> Json { return p.RanBuyCarId(); }),
        Int("CarAllLevel", &S::CarAllLevel, 1, L::carAllLevel, 1, [](P p) -> Json { return p.CarAllLevel(); }),
        Text("LastOutTime", &S::LastOutTime, TextRule::Time, "0", [](P p) -> Json { return p.LastOutTime(); }),
        Int("PhyNum", &S::PhyNum, 0, Const::phyMax, Const::phyMax, [](P p) -> Json { return p.PhyNum(); }),
        Float("SpeedDoubleSeconds", &S::SpeedDoubleSeconds, L::boostSeconds,
              [](P p) -> Json { return p.SpeedDoubleSeconds(); }),
        Float("SpeedThreeSecods", &S::SpeedThreeSecods, L::boostSeconds, [](P p) -> Json { return p.SpeedThreeSecods(); }),
        Int("SpeedIsAllDay", &S::SpeedIsAllDay, 0, 1, 0, [](P p) -> Json { return p.SpeedIsAllDay(); }),
        Float("OffLineGetGold", &S::OffLineGetGold, L::money, [](P p) -> Json { return p.OffLineGetGold().ToString(); }),
        Int("CarPosUnlockLevel", &S::CarPosUnlockLevel, 1, L::garageStage, 1,
            [](P p) -> Json { return p.CarPosUnlockLevel(); }),
        // Any value but 0 means the tutorial is done.
        Int("IsFirstIn", &S::IsFirstIn, kInt32Min, kInt32Max, 0, [](P p) -> Json { return p.IsFirstIn(); }),
        Text("YunId", &S::YunId, TextRule::ObjectId, "", nullptr),
        // Snapshots and saves from before the counter have none: 0, the oldest.
        Int("SaveCount", &S::SaveCount, 0, kInt32Max, 0, nullptr),
    }};
}();

// The entry of that name, or null.
const SavedKey* FindSavedKey(std::string_view name);

// Why a value cannot be this key's ("is outside 1..30", "is not a car
// level", ...); empty when it can. A key's never-written value (0, 0.0, "")
// always can: loading reads it as a new player's.
std::string SavedValueFault(const SavedKey& key, double number);
std::string SavedValueFault(const SavedKey& key, std::string_view text);

// Every key as the store holds it, unchecked.
SavedProgress ReadStoredProgress(DBMgr& db);
// The same, with every value of the player data's keys outside its range
// replaced by a new player's value and logged under `who` with the key and
// the value. Two
// faults are left to the player data, which handles them more finely: a
// slot text (read slot by slot) and a time that is not a number at all (a
// start-up error).
SavedProgress ReadCheckedProgress(DBMgr& db, std::string_view who);
// Stages every key the player data owns (all but "YunId").
void StagePlayerProgress(DBMgr& db, const SavedProgress& progress);

} // namespace game
