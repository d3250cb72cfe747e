// The one table of the saved keys: the save writes every key the player
// data owns with its kind, a save of any reachable game loads back without
// a word, and the automation "player" section shows exactly those keys.

#include "support/GameFixture.h"

#include "game/app/AutomationSections.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/data/SavedKeys.h"

#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using game::SavedKey;
using game::SavedKind;

TEST(SavedKeys, ANewPlayersValuesAndTheEdgesOfEveryRangeAreAccepted)
{
    // Going through the table itself means a key added to it later is tested here with no change
    // to the test.
    for (const SavedKey& key : game::kSavedKeys) {
        SCOPED_TRACE(std::string(key.name));
        // Text keys have no low and high to probe, so only their default is tried.
        if (key.kind == SavedKind::String) {
            EXPECT_EQ(game::SavedValueFault(key, key.text), "");
            continue;
        }
        EXPECT_EQ(game::SavedValueFault(key, key.number), "");
        EXPECT_EQ(game::SavedValueFault(key, key.low), "");
        EXPECT_EQ(game::SavedValueFault(key, key.high), "");
        // nextafter gives the closest double above high, so this pins the limit as inclusive with
        // no slack: high passes and the very next value is a fault.
        EXPECT_NE(game::SavedValueFault(key, std::nextafter(key.high, 1e300)), "");
        // Below 0 the next double is a denormal near -4.9e-324, so the lower edge is probed only
        // where low is not 0.
        if (key.low != 0) {
            EXPECT_NE(game::SavedValueFault(key, std::nextafter(key.low, -1e300)), "");
        }
    }
}

TEST(SavedKeys, AGamesSaveLoadsBackUnchangedAndWithoutAWord)
{
    game_test::GameWorld game;
    game::DBMgr::Ins().isInit = true;
    game::PlayerDate& p = game.player;
    p.InitData();
    p.SetGold(engine::Decimal(123456));
    p.SetDiamond(engine::Decimal(7));
    p.SetUnlockCarLevel(30);
    // Twelve slots mixing cars, a gift box ("0") and empty text. With a weight of 2 * level - 1
    // from level 3 up, this board scores 59 + 23 + 1 + 57 = 140; the score is set separately
    // below, to its limit.
    p.PosCarId() = {"30", "0", "", "12", "1", "", "", "", "", "", "", "29"};
    p.SetRoadId(999'999);
    p.SetCarModelId("30");
    p.SetRanBuyCarId(30);
    p.SetCarAllLevel(game::SavedLimits::carAllLevel);
    p.SetPhyNum(30);
    p.SetSpeedDoubleSeconds(86400);
    p.SetSpeedThreeSecods(0.5f);
    p.SetSpeedIsAllDay(true);
    p.SetIsFirstIn(1);
    p.SaveData();

    // The capture starts after SaveData, so only what the two reads log can fail the test.
    engine::log::Capture log;
    const game::SavedProgress stored = game::ReadStoredProgress(game::DBMgr::Ins());
    // The plain read is the reference: equality shows that the checked read replaced no value.
    EXPECT_EQ(game::ReadCheckedProgress(game::DBMgr::Ins(), "test"), stored);
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    for (const SavedKey& key : game::kSavedKeys) {
        if (key.show) {
            EXPECT_TRUE(game.store->HasKey(key.name)) << key.name;
        }
    }
}

TEST(SavedKeys, ThePlayerSectionShowsEveryKeyThePlayerDataOwns)
{
    game_test::GameWorld game;
    auto& sections = game.world.SetService(std::make_unique<engine::StateSections>());
    game::AddGameStateSections(game.world, sections);
    engine::StateSections::Json out;
    sections.DescribeInto(out);
    std::set<std::string> shown;
    for (const auto& [name, value] : out["player"].items()) shown.insert(name);
    // These two names are expected in the section whatever the table marks as shown.
    std::set<std::string> expected{"CarUnlockPos", "CarAllLevelOld"};
    for (const SavedKey& key : game::kSavedKeys)
        if (key.show) expected.insert(std::string(key.name));
    // Comparing whole sets catches a missing key as well as an extra one.
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(out["player"].contains("YunId")) << "the cloud id is the storage layer's";
    EXPECT_EQ(out["player"]["PosCarId"].size(), 12u);
    EXPECT_EQ(out["player"]["Gold"], "0") << "money as exact decimal text";
}

} // namespace
