// The reward box on the shipped screens and tables: opened through a
// rewarded video it pays one prize, going round gold, diamonds and energy
// box by box, reveals it, flies it into its counter, and goes on to the
// result screen.

#include "game/RaceWorld.h"

#include "game/ads/BoxRewardUI.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/ui/FlyPictures.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/core/Decimal.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>

using engine::Decimal;
using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

namespace {

Decimal Coins(int level)
{
    return Decimal(game::CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["coins"].AsDouble());
}

game::BoxRewardUI& OpenBox(RaceWorld& race)
{
    race.uiMgr.OpenUI(UIType::BoxRewardUI, {std::any(true)});
    auto* box = dynamic_cast<game::BoxRewardUI*>(race.uiMgr.GetUI(UIType::BoxRewardUI));
    if (!box) throw std::logic_error("OpenBox(): the box did not open");
    return *box;
}

} // namespace

TEST(BoxReward, AVideoOpensTheBoxAndPaysItsPrizeOnce)
{
    enum Kind { Gold, Diamonds, Energy };
    struct Case {
        int stageWon;
        int energy;
        Kind kind;
    } cases[] = {
        {5, 0, Gold}, {10, 0, Diamonds}, {15, 0, Energy}, {20, 0, Gold}, {30, 25, Energy}, {45, 30, Gold}, {80, 0, Gold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("box of stage " + std::to_string(c.stageWon));
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = c.stageWon + 1});
        game::PlayerDate& player = race.player;
        // Two level-3 cars and a level-7 one on the board, a gift box, empty slots.
        game::PlayerDate::SlotList board{};
        board[0] = "3";
        board[1] = "3";
        board[2] = "0";
        board[4] = "7";
        player.SetPosCarId(board);
        player.SetPhyNum(c.energy);
        player.SetGold(Decimal(1000));
        player.SetDiamond(Decimal(4));

        game::BoxRewardUI& box = OpenBox(race);
        EXPECT_EQ(race.TextOf(UIType::BoxRewardUI, "desText"), "Open the box for a surprise");
        race.Click(UIType::BoxRewardUI, "watchBtn");
        EXPECT_EQ(race.gameMgr.admobIndex, game::BoxRewardUI::kBoxRewardIndex);
        EXPECT_EQ(player.Gold(), Decimal(1000)) << "nothing before the video's reward";
        ASSERT_TRUE(race.network.Latest(engine::AdFormat::Rewarded)->EarnReward());
        race.Step();

        const Decimal gold = c.kind == Gold ? (Coins(3) * 2 + Coins(7)) * 300 : Decimal(0);
        EXPECT_EQ(player.Gold(), Decimal(1000) + gold);
        EXPECT_EQ(player.Diamond(), Decimal(c.kind == Diamonds ? 14 : 4));
        EXPECT_EQ(player.PhyNum(), c.kind == Energy ? std::min(c.energy + 10, game::Const::phyMax) : c.energy);
        const std::string line = race.TextOf(UIType::BoxRewardUI, "desText");
        EXPECT_EQ(line.rfind("You got ", 0), 0u) << line;
        EXPECT_NE(line.find(c.kind == Gold ? "gold" : c.kind == Diamonds ? "10 diamonds" : "10 energy"), std::string::npos)
            << line;
        EXPECT_FALSE(game::UIBase::FindTf(box.GetNode(), "watchBtn")->ActiveSelf()) << "nothing more to open";

        // The reveal ends on the prize's icon at the box's own size.
        race.Seconds(1);
        engine::Node& picture = *game::UIBase::FindTf(box.GetNode(), "box");
        const char* icon = c.kind == Gold ? "icon_coin" : c.kind == Diamonds ? "icon_diamond" : "icon_energy";
        ASSERT_NE(picture.GetComponent<engine::UiImage>()->GetSprite(), nullptr);
        EXPECT_EQ(picture.GetComponent<engine::UiImage>()->GetSprite()->name, icon);
        EXPECT_EQ(picture.LocalScale(), (engine::Vec3{1, 1, 1}));

        // A second reward arriving for the same box pays nothing.
        const Decimal goldAfter = player.Gold(), diamondsAfter = player.Diamond();
        const int energyAfter = player.PhyNum();
        box.GetVideoReward();
        box.WatchVideo();
        EXPECT_EQ(player.Gold(), goldAfter);
        EXPECT_EQ(player.Diamond(), diamondsAfter);
        EXPECT_EQ(player.PhyNum(), energyAfter);

        race.Click(UIType::BoxRewardUI, "CloseBtn");
        EXPECT_FALSE(race.IsOpen(UIType::BoxRewardUI));
        EXPECT_TRUE(race.IsOpen(UIType::ResultUI));
    }
}

// The next box is closed again, and a player with no car on the board still
// gets five minutes of a car of the best level unlocked.
TEST(BoxReward, EachBoxStartsClosedAndAnEmptyBoardStillEarnsGold)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 6});
    race.player.SetPosCarId({});
    race.player.SetUnlockCarLevel(4);
    race.player.SetGold(Decimal(0));
    OpenBox(race);
    race.Click(UIType::BoxRewardUI, "watchBtn");
    ASSERT_TRUE(race.network.Latest(engine::AdFormat::Rewarded)->EarnReward());
    race.Step();
    EXPECT_EQ(race.player.Gold(), Coins(4) * 300);
    race.Click(UIType::BoxRewardUI, "CloseBtn");

    race.FillAds();
    race.Step();
    race.player.SetRoadId(11);
    game::BoxRewardUI& next = OpenBox(race);
    EXPECT_FALSE(next.prize.has_value());
    EXPECT_EQ(race.TextOf(UIType::BoxRewardUI, "desText"), "Open the box for a surprise");
    EXPECT_TRUE(game::UIBase::FindTf(next.GetNode(), "watchBtn")->ActiveSelf());
    EXPECT_EQ(game::UIBase::FindTf(next.GetNode(), "box")->GetComponent<engine::UiImage>()->GetSprite()->name,
              "icon_gift");
}

// Once the box has turned into its prize, the prize flies out of it into
// its own counter at the top, which shows the new amount; every picture has
// landed (and is hidden) when the flight's time is up.
TEST(BoxReward, ThePrizeFliesFromTheBoxIntoItsCounter)
{
    struct Case {
        int stageWon;
        const char* counter;
        const char* counterText;
        const char* icon;
    } cases[] = {
        {5, "coinBox", "coinText", "icon_coin"},
        {10, "diaBox", "diaText", "icon_diamond"},
        {15, "energyBox", "energyText", "icon_energy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = c.stageWon + 1});
        game::PlayerDate& player = race.player;
        player.SetPosCarId({"4"});
        player.SetGold(Decimal(1000));
        player.SetDiamond(Decimal(4));
        player.SetPhyNum(3);
        game::BoxRewardUI& box = OpenBox(race);
        ASSERT_NE(box.prizeFly, nullptr);
        EXPECT_EQ(race.TextOf(UIType::BoxRewardUI, "coinText"), game::FuncExtend::GetFormatCoin(Decimal(1000), 0));
        EXPECT_EQ(race.TextOf(UIType::BoxRewardUI, "diaText"), "4");
        EXPECT_EQ(race.TextOf(UIType::BoxRewardUI, "energyText"), "3/30");

        race.Click(UIType::BoxRewardUI, "watchBtn");
        ASSERT_TRUE(race.network.Latest(engine::AdFormat::Rewarded)->EarnReward());
        race.Step();
        EXPECT_FALSE(box.prizeFly->Flying()) << "the box is still closed";
        race.Seconds(game::BoxRewardUI::kRevealSeconds / 2 + 0.05f);
        ASSERT_TRUE(box.prizeFly->Flying());
        EXPECT_EQ(box.prizeFly->Shown(), game::BoxRewardUI::kFlyingPictures);

        const engine::Node& target = *game::UIBase::FindTf(*game::UIBase::FindTf(box.GetNode(), c.counter), "icon");
        const engine::Node& fly = box.prizeFly->GetNode();
        for (std::size_t i = 0; i < fly.ChildCount(); ++i)
            EXPECT_EQ(fly.Child(i)->GetComponent<engine::UiImage>()->GetSprite()->name, c.icon);
        // The first picture ends its flight on the counter's icon.
        const engine::Node& first = *fly.Child(0);
        float nearest = engine::Distance(first.Position(), target.Position());
        while (first.ActiveSelf()) {
            race.Step();
            if (first.ActiveSelf()) nearest = std::min(nearest, engine::Distance(first.Position(), target.Position()));
        }
        EXPECT_LT(nearest, 0.05f * engine::Distance(game::UIBase::FindTf(box.GetNode(), "box")->Position(), target.Position()));
        race.Seconds(box.prizeFly->Seconds());
        EXPECT_FALSE(box.prizeFly->Flying());
        EXPECT_EQ(box.prizeFly->Shown(), 0);

        const std::string shown = race.TextOf(UIType::BoxRewardUI, c.counterText);
        const std::string paid = c.stageWon == 5    ? game::FuncExtend::GetFormatCoin(player.Gold(), 0)
                                 : c.stageWon == 10 ? std::string("14")
                                                    : std::string("13/30");
        EXPECT_EQ(shown, paid);
    }
}
