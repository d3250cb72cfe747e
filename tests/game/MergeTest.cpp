// Cars on the garage board under a finger: merging, moving, scrapping, the
// merge animation, gift boxes, the income tip, and the score kept exact.

#include "game/GarageWorld.h"

#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"

#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"

#include "support/RecordingHaptics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using engine::Decimal;
using game::CarItem;
using game::MainUI;
using garage_test::GarageWorld;
using garage_test::GarageWorldDef;
using Board = std::vector<std::pair<int, int>>;

namespace {

// The result is dereferenced unchecked, so the garage must be open and hold a node called gcBtn.
engine::Node& Bin(GarageWorld& g) { return *game::UIBase::FindTf(g.Garage().GetNode(), "gcBtn"); }

// Screen point on a slot's top edge, outside the car or gift standing on it.
engine::Vec2 SlotEdge(GarageWorld& g, int s)
{
    // Screen y grows downward, so subtracting 58 moves the point up from the slot's centre.
    const engine::Vec2 c = g.Centre(g.Slot(s));
    return {c.x, c.y - 58};
}

// A missing label, a hidden one and an empty text all give "", so a test expecting "" accepts any
// of the three.
std::string Label(GarageWorld& g, int s)
{
    engine::Node* label = MainUI::PosLabel(g.Slot(s));
    if (!label || !label->ActiveSelf()) return "";
    return MainUI::PosLabelText(g.Slot(s))->GetText();
}

// Slots count from 1 and records from 0, hence s - 1. A car's record is its level, a gift box's is
// "0" and an empty slot's is "". Call this only once no merge is in flight: a waiting target keeps
// its car and record although its score has already been taken off.
void ExpectRecordsMirrorTheBoard(GarageWorld& g)
{
    for (int s = 1; s <= 12; ++s) {
        const std::string& record = g.player.PosCarId()[static_cast<std::size_t>(s - 1)];
        if (const CarItem* car = g.Car(s)) EXPECT_EQ(record, std::to_string(car->id)) << "slot " << s;
        else if (g.Gift(s)) EXPECT_EQ(record, "0") << "slot " << s;
        else EXPECT_EQ(record, "") << "slot " << s;
    }
    EXPECT_EQ(g.player.CarAllLevelOld(), g.BoardScore());
}

// Sixty frames are enough for a merge animation to land and close, so the board read afterwards
// holds the final levels.
void Settle(GarageWorld& g) { g.Step(60); }

} // namespace

TEST(Merge, TwoLevelTwoCarsBecomeOneLevelThreeCarOnTheTarget)
{
    // The list fills the slots from slot 1 on, here with two level 2 cars. With level 3 already
    // unlocked, their merge is an ordinary one and plays "Merge" instead of "levelUp".
    GarageWorld g({.unlockCarLevel = 3, .posCarId = {"2", "2"}});
    MainUI& m = g.Open();
    ASSERT_EQ(g.player.CarAllLevelOld(), 4);

    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());

    // Both cars have left the score; the target waits for the animation.
    EXPECT_EQ(g.Car(1), nullptr);
    EXPECT_EQ(g.player.PosCarId()[0], "");
    // Each level 2 car counts 2, so the drop takes the score from 4 to 0. The new level 3 car adds
    // its 5 only when the animation lands.
    EXPECT_EQ(g.player.CarAllLevelOld(), 0);
    EXPECT_EQ(g.Car(2)->id, 2);
    EXPECT_EQ(g.player.PosCarId()[1], "2");
    EXPECT_TRUE(m.flyCombineImg->isOpen);
    EXPECT_TRUE(m.flyCombineImg->GetNode().ActiveSelf());
    EXPECT_EQ(g.Plays("Merge"), 1);
    EXPECT_EQ(g.Plays("levelUp"), 0);

    Settle(g);
    EXPECT_EQ(g.Board(), (Board{{2, 3}}));
    EXPECT_EQ(g.player.PosCarId()[1], "3");
    EXPECT_EQ(Label(g, 2), "3");
    EXPECT_EQ(Label(g, 1), "");
    EXPECT_EQ(g.player.CarAllLevelOld(), 5);
    EXPECT_FALSE(m.flyCombineImg->isOpen);
    EXPECT_FALSE(m.flyCombineImg->GetNode().ActiveSelf());
    EXPECT_EQ(g.Car(2)->GetNode().GetComponent<engine::UiImage>()->GetSprite(), MainUI::GetCarImgSprite(3));
}

// Two level 5 cars make a level 6 one. With a best of 5 that is a new record: "levelUp" plays, the
// best rises to 6 and the race car becomes "6". With a best of 9 only "Merge" plays and both
// values stay. All of this is checked before Settle, so it happens at the drop and not at the
// landing.
TEST(Merge, ANewBestLevelLevelsUpAndBecomesTheRaceCar)
{
    struct Case {
        int best;
        const char* sound;
        int bestAfter;
        const char* carModel;
    };
    const Case cases[] = {{5, "levelUp", 6, "6"}, {9, "Merge", 9, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best);
        GarageWorld g({.unlockCarLevel = c.best, .posCarId = {"5", "5"}});
        g.Open();
        g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
        EXPECT_EQ(g.Plays(c.sound), 1);
        // Together with the check above, a sum of 1 proves that the other sound did not play as
        // well.
        EXPECT_EQ(g.Plays("levelUp") + g.Plays("Merge"), 1);
        EXPECT_EQ(g.player.UnlockCarLevel(), c.bestAfter);
        EXPECT_EQ(g.player.CarModelId(), c.carModel);
        Settle(g);
        EXPECT_EQ(g.Board(), (Board{{2, 6}}));
    }
}

TEST(Merge, ACarDroppedOnAnEmptySlotMovesThereWithItsRecordAndScore)
{
    GarageWorld g({.posCarId = {"7"}});
    g.Open();
    CarItem* car = g.Car(1);
    g.Drag(car->GetNode(), g.Slot(3));

    EXPECT_EQ(g.Car(3), car) << "the same car, moved";
    EXPECT_EQ(g.Car(1), nullptr);
    EXPECT_EQ(g.player.PosCarId()[0], "");
    EXPECT_EQ(g.player.PosCarId()[2], "7");
    // A single level 7 car counts 13, the same before and after a move.
    EXPECT_EQ(g.player.CarAllLevelOld(), 13);
    EXPECT_EQ(Label(g, 1), "");
    EXPECT_EQ(Label(g, 3), "7");
    // Index 0 puts the car ahead of the slot's other children, so they are drawn over it.
    EXPECT_EQ(car->GetNode().SiblingIndex(), 0u);
}

TEST(Merge, ACarDroppedOnTheBinIsScrappedForNothing)
{
    GarageWorld g({.posCarId = {"7", "1"}});
    MainUI& m = g.Open();
    // A known balance makes any refund visible: it must still be 500 after the scrap.
    g.player.SetGold(500);
    // A boost running, so nothing else refreshes the income label meanwhile.
    g.player.SetSpeedDoubleSeconds(600);
    g.Drag(g.Car(1)->GetNode(), Bin(g));
    // Only the level 1 car is left, so the label shows its coins for 5 seconds, times 2 for the
    // running double boost. It is read before any frame runs, which means the scrap itself has to
    // refresh it.
    EXPECT_EQ(m.perGoldText->GetText(), game::FuncExtend::GetFormatCoin(GarageWorld::Coins(1) * 5 * 2, 0) + "/5s");

    EXPECT_EQ(g.player.CarAllLevelOld(), 1);
    EXPECT_EQ(g.player.PosCarId()[0], "");
    EXPECT_EQ(g.player.Gold(), Decimal(500));
    g.Step();
    EXPECT_EQ(g.Board(), (Board{{2, 1}}));
    EXPECT_EQ(Label(g, 1), "");
}

TEST(Merge, DropsOnAnythingElseLeaveTheCarWhereItWas)
{
    struct Case {
        const char* name;
        // A function and not a point, because every case builds its own garage and the nodes can
        // be located only after it is open.
        std::function<engine::Vec2(GarageWorld&)> target;
    };
    const Case cases[] = {
        {"a car of another level", [](GarageWorld& g) { return g.Centre(g.Car(2)->GetNode()); }},
        {"itself", [](GarageWorld& g) { return g.Centre(g.Car(1)->GetNode()); }},
        {"a gift box", [](GarageWorld& g) { return g.Centre(g.Gift(3)->GetNode()); }},
        {"the gold counter", [](GarageWorld& g) { return g.Centre(*game::UIBase::FindTf(g.Garage().GetNode(), "coinText")); }},
        {"the empty floor", [](GarageWorld&) { return engine::Vec2{320, 330}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarageWorld g({.posCarId = {"3", "4"}});
        MainUI& m = g.Open();
        // Every case gets the gift box, not just the one that aims at it, so each also proves that
        // the box is left alone.
        m.AddGift(g.Slot(3), 2);
        g.Drag(g.Centre(g.Car(1)->GetNode()), c.target(g));
        g.Step();
        EXPECT_EQ(g.Board(), (Board{{1, 3}, {2, 4}}));
        EXPECT_NE(g.Gift(3), nullptr);
        EXPECT_EQ(g.Plays("Merge") + g.Plays("levelUp"), 0);
        EXPECT_FALSE(m.flyCombineImg->isOpen);
        ExpectRecordsMirrorTheBoard(g);
    }
}

// Level 30 is the top. The refusal must come before anything is taken off the score: two cars at
// 59 each still give 118, and no merge sound plays.
TEST(Merge, TwoTopLevelCarsDoNotMerge)
{
    GarageWorld g({.unlockCarLevel = 30, .posCarId = {"30", "30"}});
    g.Open();
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    EXPECT_EQ(g.Tip(), "Car level is full");
    g.Step();
    EXPECT_EQ(g.Board(), (Board{{1, 30}, {2, 30}}));
    EXPECT_EQ(g.player.CarAllLevelOld(), 118);
    EXPECT_EQ(g.Plays("Merge"), 0);
}

TEST(Merge, EveryMergeIsFeltOnceAndNoOtherDropIs)
{
    using engine::HapticPulse;
    // Slots 1 to 8 hold a level 2 pair, a level 4 pair, a level 30 pair, a 5 and a 6. With a best
    // level of 4, merging the 2s is ordinary while merging the 4s makes a new best of 5, so both
    // kinds of merge are covered.
    GarageWorld g({.unlockCarLevel = 4, .posCarId = {"2", "2", "4", "4", "30", "30", "5", "6"}});
    g.Open();
    const test_support::RecordingHaptics haptics;
    // A move, a scrap, a drop on another level and a refused top-level merge.
    g.Drag(g.Car(7)->GetNode(), g.Slot(9));
    // The level 5 car was moved from slot 7 to slot 9 just before, so it is now picked up there.
    g.Drag(g.Car(9)->GetNode(), Bin(g));
    g.Drag(g.Car(8)->GetNode(), g.Car(1)->GetNode());
    g.Drag(g.Car(5)->GetNode(), g.Car(6)->GetNode());
    Settle(g);
    EXPECT_TRUE(haptics.pulses.empty());
    // An ordinary merge is felt when it lands, not when it is dropped; a
    // second one (a new best level) lands the first at once.
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    EXPECT_TRUE(haptics.pulses.empty());
    // This drop forces the first merge to land, which gives one pulse. The second merge's own
    // pulse comes only when its animation ends in Settle.
    g.Drag(g.Car(3)->GetNode(), g.Car(4)->GetNode());
    EXPECT_EQ(haptics.pulses, std::vector<HapticPulse>{HapticPulse::MergeLanded});
    Settle(g);
    EXPECT_EQ(haptics.pulses, (std::vector<HapticPulse>{HapticPulse::MergeLanded, HapticPulse::MergeLanded}));
    EXPECT_EQ(g.Board(), (Board{{2, 3}, {4, 5}, {5, 30}, {6, 30}, {8, 6}}));
}

TEST(Merge, DraggingTintsTheCarAndAGhostFollowsTheFinger)
{
    GarageWorld g({.posCarId = {"3", "3"}});
    MainUI& m = g.Open();
    CarItem& car = *g.Car(1);
    auto& image = *car.GetNode().GetComponent<engine::UiImage>();
    // Child index 1 ties this test to the order of the car's children; putting another child
    // before the ghost would make it test the wrong node.
    engine::Node& ghost = *car.GetNode().Child(1);
    engine::UiSystem& ui = *engine::UiSystem::Find(&g.world);
    const engine::Vec2 from = g.Centre(car.GetNode());
    const engine::Vec2 over{from.x + 150, from.y - 200};

    // The pointer events are sent one by one instead of through Drag, because the tint, the ghost
    // and the draw order can only be seen while the finger is still down.
    ui.PointerDown(from);
    ui.PointerMove(over);
    EXPECT_EQ(image.color, game::Const::greyCol);
    EXPECT_TRUE(ghost.ActiveSelf());
    EXPECT_EQ(m.CarPosPanel()->Child(m.CarPosPanel()->ChildCount() - 1), &g.Slot(1)) << "the slot draws last";
    const engine::Vec2 ghostAt = g.Centre(ghost);
    EXPECT_NEAR(ghostAt.x, over.x, 0.5f);
    EXPECT_NEAR(ghostAt.y, over.y, 0.5f);
    EXPECT_EQ(car.GetNode().Parent(), &g.Slot(1)) << "the car itself stays";

    ui.PointerUp(over);
    EXPECT_EQ(image.color, game::Const::whiteCol);
    EXPECT_FALSE(ghost.ActiveSelf());
    // A local position of zero puts the ghost back on its car, so no offset from this drag is left
    // behind.
    EXPECT_EQ(ghost.LocalPosition(), engine::Vec3::Zero());
}

// The merge animation is one object; a merge that starts while another is
// flying must not cost the first target its new level.
TEST(Merge, ASecondMergeWhileTheFirstFliesLandsBoth)
{
    // A best level of 9 keeps both merges, into levels 3 and 5, ordinary ones.
    GarageWorld g({.unlockCarLevel = 9, .posCarId = {"2", "2", "4", "4"}});
    MainUI& m = g.Open();
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    ASSERT_TRUE(m.flyCombineImg->isOpen);
    g.Drag(g.Car(3)->GetNode(), g.Car(4)->GetNode());

    EXPECT_EQ(g.Car(2)->id, 3) << "the first merge landed when the second began";
    // The shared animation now carries the second target. Had the first merge not landed before
    // this switch, car 2 would have stayed at level 2.
    EXPECT_EQ(m.flyCombineImg->carItem, g.Car(4));
    Settle(g);
    EXPECT_EQ(g.Board(), (Board{{2, 3}, {4, 5}}));
    ExpectRecordsMirrorTheBoard(g);
}

// Car 2 still has level 2 when the second action begins, but is owed level 3. The owed level must
// land first: otherwise the drags between slots 2 and 3 would pair a 2 with a 3 and be refused,
// instead of making a level 4 car. The move and the scrap check that the late landing neither
// loses the level nor brings the car back.
TEST(Merge, ATargetStillWaitingForItsLevelTakesItBeforeItIsTouchedAgain)
{
    struct Case {
        const char* name;
        std::function<void(GarageWorld&)> second;
        Board expected;
    };
    const Case cases[] = {
        {"dragged onto a car of its new level", [](GarageWorld& g) { g.Drag(g.Car(2)->GetNode(), g.Car(3)->GetNode()); },
         Board{{3, 4}}},
        {"dropped on by a car of its new level", [](GarageWorld& g) { g.Drag(g.Car(3)->GetNode(), g.Car(2)->GetNode()); },
         Board{{2, 4}}},
        {"moved to an empty slot", [](GarageWorld& g) { g.Drag(g.Car(2)->GetNode(), g.Slot(5)); }, Board{{3, 3}, {5, 3}}},
        {"scrapped", [](GarageWorld& g) { g.Drag(g.Car(2)->GetNode(), Bin(g)); }, Board{{3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarageWorld g({.unlockCarLevel = 9, .posCarId = {"2", "2", "3"}});
        MainUI& m = g.Open();
        g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
        ASSERT_TRUE(m.flyCombineImg->isOpen);
        c.second(g);
        Settle(g);
        EXPECT_EQ(g.Board(), c.expected);
        ExpectRecordsMirrorTheBoard(g);
    }
}

TEST(Merge, ASlotThatHoldsACarOrAGiftNeverTakesASecondOne)
{
    GarageWorld g({.posCarId = {"3", "4"}});
    MainUI& m = g.Open();
    ASSERT_NE(m.AddGift(g.Slot(3), 5), nullptr);

    // A finger can reach a slot's edge beside what stands on it.
    g.Drag(g.Centre(g.Car(1)->GetNode()), SlotEdge(g, 2));
    ASSERT_NE(g.Car(1), nullptr) << "moved onto a slot that holds a car";
    g.Drag(g.Centre(g.Car(1)->GetNode()), SlotEdge(g, 3));
    ASSERT_NE(g.Car(1), nullptr) << "moved onto a slot that holds a gift box";
    // AddCar and AddGift refuse an occupied slot by returning null, whichever of the two stands
    // there, and callers have to allow for that.
    EXPECT_EQ(m.AddCar(g.Slot(2), 1), nullptr);
    EXPECT_EQ(m.AddCar(g.Slot(3), 1), nullptr);
    EXPECT_EQ(m.AddGift(g.Slot(1), 1), nullptr);
    g.Step();
    EXPECT_EQ(g.Board(), (Board{{1, 3}, {2, 4}}));
    EXPECT_EQ(g.Gift(3)->id, 5);
    ExpectRecordsMirrorTheBoard(g);

    // Two taps on a gift box before it is gone open one car.
    const engine::Vec2 box = g.Centre(*g.Gift(3)->GetNode().Find("giftBtn"));
    g.Tap(box);
    g.Tap(box);
    g.Step();
    EXPECT_EQ(g.Board(), (Board{{1, 3}, {2, 4}, {3, 5}}));
    ExpectRecordsMirrorTheBoard(g);

    // A slot with a gift box is not free for the shop either.
    for (int s = 4; s <= 6; ++s) m.AddGift(g.Slot(s), 1);
    // Cars stand on slots 1 to 3 and gift boxes on 4 to 6, and 0 means that no unlocked slot is
    // free. The large balance set next rules out missing money as the reason for the refusal.
    ASSERT_EQ(m.FindEmptyPos(), 0);
    g.player.SetGold(1'000'000);
    g.Click("buyCarBtn");
    EXPECT_EQ(g.Tip(), "No free parking space");
}

TEST(Merge, AGiftBoxOpensIntoItsCarOnTheSameSlot)
{
    // A world without settings starts with two level 1 cars, which is where the score of 2 comes
    // from.
    GarageWorld g;
    MainUI& m = g.Open();
    game::GiftItem* gift = m.AddGift(g.Slot(3), 4);
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(g.player.PosCarId()[2], "0");
    auto& sprites = engine::SpriteStore::Of(g.world);
    const engine::Sprite* picture = gift->giftImg->GetSprite();
    // Either picture is accepted, so the test does not depend on which one the box gets.
    EXPECT_TRUE(picture == &sprites.Picture("Texture/Gift/icon_gift_01") || picture == &sprites.Picture("Texture/Gift/icon_gift_02"));
    EXPECT_EQ(g.player.CarAllLevelOld(), 2) << "a gift box adds nothing to the score";

    g.Tap(*gift->GetNode().Find("giftBtn"));
    EXPECT_EQ(g.player.PosCarId()[2], "4");
    // The level 4 car adds 7 at the tap itself, as does its record; the box is checked as gone a
    // frame later.
    EXPECT_EQ(g.player.CarAllLevelOld(), 2 + 7);
    g.Step();
    EXPECT_EQ(g.Gift(3), nullptr);
    EXPECT_EQ(g.Board(), (Board{{1, 1}, {2, 1}, {3, 4}}));
    EXPECT_EQ(Label(g, 3), "4");
}

// The text keeps the plain amount and only appends the rate, so a triple boost gives "+50x3" and
// not "+150".
TEST(Merge, TheIncomeTipShowsTheAmountAndTheBoostAndFloatsAway)
{
    struct Case {
        float doubleSeconds, tripleSeconds;
        const char* text;
    };
    const Case cases[] = {{0, 0, "+50"}, {30, 0, "+50x2"}, {0, 30, "+50x3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GarageWorld g;
        g.Open();
        g.player.SetSpeedDoubleSeconds(c.doubleSeconds);
        g.player.SetSpeedThreeSecods(c.tripleSeconds);
        CarItem& car = *g.Car(1);
        engine::Node& tip = car.waveTextTf->GetNode();
        const engine::Vec3 start = tip.Position();
        car.ShowWaveTip(Decimal(50));
        EXPECT_EQ(car.waveText->GetText(), c.text);
        g.Step(30);
        // Thirty frames are half a second, so the tip has risen by half of waveSpeed. After the
        // next 20 frames, about 0.83 s in all, it must be over.
        EXPECT_NEAR(tip.Position().y - start.y, 0.5f * car.waveSpeed, 0.02f);
        g.Step(20);
        EXPECT_EQ(car.waveText->GetText(), "");
        EXPECT_FALSE(car.isWave);
        // The next tip starts from where the first began.
        car.ShowWaveTip(Decimal(50));
        EXPECT_EQ(tip.LocalPosition(), car.waveTextOriPos);
    }
}

TEST(Merge, TheScoreStaysTheSumOfTheCarsThroughASession)
{
    // The fixed seed keeps whatever is drawn at random, such as the gift boxes, the same from run
    // to run.
    GarageWorld g({.seed = 7, .unlockCarLevel = 6, .posCarId = {"1", "1", "2", "5", "5"}});
    MainUI& m = g.Open();
    g.player.SetGold(100'000);
    // The trace names the step just finished, so a failure inside the shared helper can be placed
    // in the session.
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        ExpectRecordsMirrorTheBoard(g);
    };
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    g.Drag(g.Car(4)->GetNode(), g.Car(5)->GetNode());
    Settle(g);
    check("two merges");
    g.Drag(g.Car(2)->GetNode(), g.Car(3)->GetNode());
    // Slot 3 is still waiting for level 3 when its car is moved, so the level has to land before
    // the move. The two merges before left 2, 2 and 6 on slots 2, 3 and 5; afterwards slot 1 holds
    // a 3 and slot 5 the 6.
    g.Drag(g.Car(3)->GetNode(), g.Slot(1));
    Settle(g);
    check("a merge and a move of its target");
    g.Click("buyCarBtn");
    g.Click("buyCarBtn");
    check("two cars bought");
    g.Seconds(16);
    // The scrap at the end calls front() on the board, which needs at least one car.
    ASSERT_FALSE(g.Board().empty());
    for (int s = 1; s <= 12; ++s)
        if (game::GiftItem* gift = g.Gift(s)) g.Tap(*gift->GetNode().Find("giftBtn"));
    g.Step();
    check("gift boxes opened");
    g.Drag(g.Car(g.Board().front().first)->GetNode(), Bin(g));
    g.Step();
    check("a car scrapped");
    EXPECT_GT(m.nowUnlockCarPosNum, 0);
}
