// What the garage shows the player around money and progress: the buy
// button that says what it still needs, the moment of a new best car and
// the gift box that reveals its car.

#include "game/GarageWorld.h"

#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/garage/NewCarPanel.h"
#include "game/garage/PopScale.h"
#include "game/ui/UIMgr.h"

#include "engine/gui/Button.h"

#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using engine::Decimal;
using game::MainUI;
using garage_test::GarageWorld;

namespace {

engine::Node& Find(MainUI& m, const char* name)
{
    engine::Node* node = game::UIBase::FindTf(m.GetNode(), name);
    if (!node) throw std::runtime_error(std::string("no node ") + name);
    return *node;
}

// What the line over the buy button says; empty while it is hidden.
std::string NeedLine(MainUI& m)
{
    engine::Node& need = Find(m, "needText");
    return need.ActiveInHierarchy() ? need.GetComponent<engine::Text>()->GetText() : "";
}

bool Greyed(MainUI& m) { return Find(m, "buyCarBtn").GetComponent<engine::UiImage>()->color != engine::Color::White(); }

} // namespace

TEST(GarageBuyButton, NamesTheMissingGoldRoundedUpWhileThePriceCannotBePaid)
{
    // Gold short of the price by this much; a negative amount is gold to spare.
    struct Case {
        const char* missing;
        const char* need;
    };
    const Case cases[] = {
        {"0", ""},
        {"-3820", ""},
        {"0.5", "need 1 more"},
        {"1", "need 1 more"},
        {"679.75", "need 680 more"},
        {"1000", "need 1.0k more"},
        {"1180", "need 1.2k more"},
    };
    GarageWorld g;
    MainUI& m = g.Open();
    // The cheapest car that costs at least the largest shortfall above.
    int level = 1;
    while (GarageWorld::Price(level) < Decimal(1180)) ++level;
    const Decimal price = GarageWorld::Price(level);
    g.player.SetRanBuyCarId(level);
    m.SetBuyOneCarPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        g.player.SetGold(price - Decimal::Parse(c.missing));
        // The gold changed behind the garage's back: its next frame follows.
        g.Step();
        EXPECT_EQ(NeedLine(m), c.need);
        EXPECT_EQ(Greyed(m), *c.need != '\0');
    }
}

TEST(GarageBuyButton, FollowsIncomeAndPurchasesAndStillTipsOnATap)
{
    GarageWorld g;
    MainUI& m = g.Open();
    const Decimal price = GarageWorld::Price(1);
    const Decimal tick = GarageWorld::Coins(1) * 5 * 2;
    g.player.SetGold(price - tick);
    g.Step();
    EXPECT_TRUE(Greyed(m));
    EXPECT_EQ(NeedLine(m), "need " + game::FuncExtend::GetFormatCoin(tick, 1) + " more");

    g.Click("buyCarBtn");
    EXPECT_EQ(g.Tip(), "Lack of Gold Coins");
    EXPECT_EQ(g.player.Gold(), price - tick);

    // One income tick of the two starting cars pays exactly what was missing.
    g.Seconds(5.1f);
    ASSERT_EQ(g.player.Gold(), price);
    EXPECT_FALSE(Greyed(m));
    EXPECT_EQ(NeedLine(m), "");

    // Buying spends it all: the button asks again, for the next offer's price.
    g.Click("buyCarBtn");
    ASSERT_EQ(g.player.Gold(), Decimal(0));
    EXPECT_TRUE(Greyed(m));
    EXPECT_EQ(NeedLine(m), "need " + game::FuncExtend::GetFormatCoin(GarageWorld::Price(g.player.RanBuyCarId()), 1) + " more");
}

namespace {

game::NewCarPanel& Moment(MainUI& m)
{
    if (!m.newCarPanel) throw std::runtime_error("the garage has no new car panel");
    return *m.newCarPanel;
}

std::string TextOf(MainUI& m, const char* name) { return Find(m, name).GetComponent<engine::Text>()->GetText(); }

} // namespace

// Steps until the merge animation has landed (at most a second).
static void Land(GarageWorld& g, MainUI& m)
{
    for (int i = 0; i < 60 && m.flyCombineImg->isOpen; ++i) g.Step();
    ASSERT_FALSE(m.flyCombineImg->isOpen) << "the merge never landed";
}

TEST(GarageNewBestCar, AMergeToANewLevelShowsItOnceItHasLanded)
{
    GarageWorld g;
    MainUI& m = g.Open();
    game::NewCarPanel& moment = Moment(m);
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    // The merge's own flight comes first, then the moment over a board that
    // already holds and records the new car.
    EXPECT_FALSE(moment.IsOpen());
    Land(g, m);
    ASSERT_TRUE(moment.IsOpen());
    EXPECT_TRUE(moment.GetNode().ActiveInHierarchy());
    EXPECT_EQ(g.Board(), (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(g.player.PosCarId()[1], "2");
    EXPECT_EQ(TextOf(m, "newCarName"), "Car 02");
    EXPECT_EQ(TextOf(m, "newCarLevel"), "Level 2");
    EXPECT_EQ(Find(m, "newCarImg").GetComponent<engine::UiImage>()->GetSprite(), MainUI::GetCarImgSprite(2));
    // It closes by itself.
    g.Seconds(3);
    EXPECT_FALSE(moment.IsOpen());
    EXPECT_FALSE(moment.GetNode().ActiveInHierarchy());

    // Level 2 again is no longer news.
    m.AddCar(g.Slot(3), 1);
    m.AddCar(g.Slot(4), 1);
    g.Drag(g.Car(3)->GetNode(), g.Car(4)->GetNode());
    Land(g, m);
    EXPECT_FALSE(moment.IsOpen());
    EXPECT_EQ(g.Board(), (std::vector<std::pair<int, int>>{{2, 2}, {4, 2}}));

    // Level 3 is: a tap anywhere closes it, and the garage is usable again.
    g.Drag(g.Car(2)->GetNode(), g.Car(4)->GetNode());
    Land(g, m);
    ASSERT_TRUE(moment.IsOpen());
    EXPECT_EQ(moment.Level(), 3);
    g.Tap(Find(m, "newCarTitle"));
    EXPECT_FALSE(moment.IsOpen());
    g.player.SetGold(GarageWorld::Price(g.player.RanBuyCarId()));
    g.Click("buyCarBtn");
    EXPECT_EQ(g.player.Gold(), Decimal(0));
}

TEST(GarageNewBestCar, TheMomentNeverOutlivesTheGarage)
{
    {
        // Closed with the garage; the merge behind it has its level.
        GarageWorld g;
        MainUI& m = g.Open();
        g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
        Land(g, m);
        ASSERT_TRUE(Moment(m).IsOpen());
        m.Close();
        EXPECT_FALSE(Moment(m).IsOpen());
        EXPECT_EQ(g.player.PosCarId()[1], "2");
    }
    {
        // The back key closes the moment and does not ask to quit.
        GarageWorld g;
        MainUI& m = g.Open();
        g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
        Land(g, m);
        ASSERT_TRUE(Moment(m).IsOpen());
        g.PressBack();
        EXPECT_FALSE(Moment(m).IsOpen());
        EXPECT_EQ(g.uiMgr.GetUI(game::UIType::LevelUI), nullptr);
    }
}

TEST(GarageGiftBox, OpensWithAPopOfItsCarAndTheSameRecord)
{
    GarageWorld g;
    MainUI& m = g.Open();
    game::GiftItem* gift = m.AddGift(g.Slot(3), 2);
    ASSERT_NE(gift, nullptr);
    g.Tap(gift->giftBtn->GetNode());
    g.Step();
    game::CarItem* car = g.Car(3);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->id, 2);
    EXPECT_EQ(g.player.PosCarId()[2], "2");
    // Every frame of the pop within its bounds, then at rest at full size.
    float smallest = 2, largest = 0;
    for (int i = 0; i < 60 && car->Revealing(); ++i) {
        const float s = car->GetNode().LocalScale().x;
        smallest = std::min(smallest, s);
        largest = std::max(largest, s);
        g.Step();
    }
    EXPECT_FALSE(car->Revealing());
    EXPECT_LT(smallest, 1.0f);
    EXPECT_GT(largest, 1.0f);
    EXPECT_LE(largest, 1.2f);
    EXPECT_EQ(car->GetNode().LocalScale(), engine::Vec3::One());
}

TEST(GaragePop, GrowsPastFullSizeAndSettles)
{
    const float seconds = 0.4f;
    EXPECT_LT(game::PopScale(0, seconds), 0.5f);
    EXPECT_EQ(game::PopScale(seconds, seconds), 1.0f);
    EXPECT_EQ(game::PopScale(5, seconds), 1.0f);
    EXPECT_EQ(game::PopScale(0.1f, 0), 1.0f);
    // Rises to one peak, then falls, never leaving a small band.
    float last = game::PopScale(0, seconds);
    bool falling = false;
    for (int i = 1; i <= 40; ++i) {
        const float s = game::PopScale(seconds * static_cast<float>(i) / 40, seconds);
        EXPECT_GT(s, 0.0f);
        EXPECT_LT(s, 1.2f);
        if (s < last) falling = true;
        else EXPECT_FALSE(falling) << "a second rise at step " << i;
        last = s;
    }
}
