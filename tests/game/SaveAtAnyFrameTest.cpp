// A save at any frame of a garage session comes back as the game will be
// once its animations have landed: the board, the score, the money, the
// stage and the boosts. The session buys cars, opens gift boxes, merges
// (with saves while the merge is still flying), moves cars, scraps one and
// buys an income boost; after every frame and every finger it saves. Each
// save is then loaded into a fresh World and compared with the board that
// stood once the merge of that moment had landed.

#include "game/GarageWorld.h"
#include "support/GameFixture.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/data/SavedKeys.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/garage/NewCarPanel.h"
#include "game/ui/UIMgr.h"

#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using garage_test::GarageWorld;

namespace {

using Slots = std::array<std::string, 12>;

// The level weights of the car-level score, as the game's rules give them.
int Weight(const std::string& slot)
{
    if (slot.empty() || slot == "0") return 0;
    const int level = std::stoi(slot);
    return level < 3 ? level : 2 * level - 1;
}

int Score(const Slots& slots)
{
    int sum = 0;
    for (const auto& s : slots) sum += Weight(s);
    return sum;
}

struct Moment {
    game::SavedProgress saved;
    // What stands on the slots: the cars' levels, "0" for a gift box.
    Slots visible;
    bool mergeFlying = false;
    float gold = 0;
    float diamond = 0;
    int roadId = 0;
    float speedDouble = 0;
    float speedThree = 0;
};

class Session {
public:
    explicit Session(GarageWorld& g) : g(g) {}

    // Saves as the app's pause would, and notes what the game looks like.
    void Save()
    {
        g.player.SaveData();
        Moment m;
        m.saved = game::ReadStoredProgress(game::DBMgr::Ins());
        for (int s = 1; s <= 12; ++s) {
            auto& slot = m.visible[static_cast<std::size_t>(s - 1)];
            if (const game::CarItem* car = g.Car(s)) slot = std::to_string(car->id);
            else if (g.Gift(s)) slot = "0";
        }
        m.mergeFlying = g.Garage().flyCombineImg && g.Garage().flyCombineImg->isOpen;
        m.gold = g.player.Gold().ToFloat();
        m.diamond = g.player.Diamond().ToFloat();
        m.roadId = g.player.RoadId();
        m.speedDouble = g.player.SpeedDoubleSeconds();
        m.speedThree = g.player.SpeedThreeSecods();
        moments.push_back(m);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            g.Step();
            Save();
        }
    }
    // Two cars of one level, or {0, 0}.
    std::pair<int, int> Pair() const
    {
        for (int a = 1; a <= 12; ++a)
            for (int b = a + 1; b <= 12; ++b)
                if (g.Car(a) && g.Car(b) && g.Car(a)->id == g.Car(b)->id && g.Car(a)->id < 30) return {a, b};
        return {0, 0};
    }
    int EmptyOpenSlot() const
    {
        for (const auto& text : g.player.CarUnlockPos()) {
            const int s = std::stoi(text);
            if (!g.Car(s) && !g.Gift(s)) return s;
        }
        return 0;
    }

    GarageWorld& g;
    std::vector<Moment> moments;
};

// A fresh World started on a store holding exactly this save, at the
// second it was written (no time away: nothing is earned or counted down).
struct Reloaded {
    Slots slots;
    int carAllLevel = 0;
    float gold = 0;
    float diamond = 0;
    int roadId = 0;
    float speedDouble = 0;
    float speedThree = 0;
};

Reloaded Reload(const game::SavedProgress& saved)
{
    game_test::GameWorldDef def;
    def.nowSeconds = std::stoll(saved.LastOutTime);
    game_test::GameWorld game(def);
    for (const game::SavedKey& key : game::kSavedKeys) {
        std::visit(
            [&](auto member) {
                const auto& value = saved.*member;
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::int32_t>) game.store->SetInt(key.name, value);
                else if constexpr (std::is_same_v<T, float>) game.store->SetFloat(key.name, value);
                else game.store->SetString(key.name, value);
            },
            key.field);
    }
    game.store->Commit();
    EXPECT_TRUE(game.RunStartUp());
    Reloaded r;
    std::copy(game.player.PosCarId().begin(), game.player.PosCarId().end(), r.slots.begin());
    r.carAllLevel = game.player.CarAllLevel();
    r.gold = game.player.Gold().ToFloat();
    r.diamond = game.player.Diamond().ToFloat();
    r.roadId = game.player.RoadId();
    r.speedDouble = game.player.SpeedDoubleSeconds();
    r.speedThree = game.player.SpeedThreeSecods();
    return r;
}

std::string Text(const Slots& slots) { return game::PlayerDate::JoinPosCarId(slots); }

} // namespace

TEST(SaveAtAnyFrame, EverySaveReloadsAsTheGameOnceItsAnimationsLand)
{
    std::vector<Moment> moments;
    int startScore = 0;
    {
        GarageWorld g({.seed = 5, .unlockCarLevel = 1});
        // The real start-up on the empty store: a new player, loaded. The
        // cloud store answers from its worker, so the frames wait for it.
        auto started = game::DBMgr::Ins().InitDB();
        for (int i = 0; i < 600 && !started.IsDone(); ++i) {
            g.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(started.IsDone() && !started.HasError());
        g.player.InitData();
        ASSERT_TRUE(g.player.IsLoaded());
        g.player.SetGold(engine::Decimal(2'000'000));
        g.player.SetDiamond(engine::Decimal(20));
        g.Open();
        startScore = g.player.CarAllLevel();
        Session s(g);
        s.Save();

        for (int round = 0; round < 6; ++round) {
            // Buy until two cars match, saving after every purchase.
            for (int i = 0; i < 4 && s.EmptyOpenSlot() != 0; ++i) {
                g.Click("buyCarBtn");
                s.Save();
                s.Frames(2);
            }
            auto [a, b] = s.Pair();
            if (a != 0) {
                g.Drag(g.Car(a)->GetNode(), g.Car(b)->GetNode());
                s.Save();
                // Saves while the two halves fly together, and after.
                s.Frames(12);
                // A new best car has its moment over the garage; a tap
                // takes it away, as a player would.
                if (game::NewCarPanel* moment = g.Garage().newCarPanel; moment && moment->IsOpen()) {
                    g.Tap(moment->GetNode());
                    s.Save();
                }
            }
            if (round == 1) {
                // A gift box turns up and is opened.
                for (int i = 0; i < 17 * 60 && s.EmptyOpenSlot() != 0; ++i) {
                    g.Step();
                    if (i % 30 == 0) s.Save();
                    bool gift = false;
                    for (int slot = 1; slot <= 12; ++slot) gift = gift || g.Gift(slot);
                    if (gift) break;
                }
                s.Save();
                for (int slot = 1; slot <= 12; ++slot)
                    if (game::GiftItem* gift = g.Gift(slot)) g.Tap(*gift->GetNode().Find("giftBtn"));
                s.Save();
                s.Frames(2);
            }
            if (round == 2) {
                // A car moves to an empty slot, another goes to the bin.
                const int empty = s.EmptyOpenSlot();
                const auto board = g.Board();
                if (empty != 0 && !board.empty()) {
                    const engine::Vec2 c = g.Centre(g.Slot(empty));
                    g.Drag(g.Centre(g.Car(board.front().first)->GetNode()), {c.x, c.y - 58});
                    s.Save();
                    s.Frames(2);
                }
                const auto after = g.Board();
                ASSERT_FALSE(after.empty());
                g.Drag(g.Car(after.back().first)->GetNode(),
                       *game::UIBase::FindTf(g.Garage().GetNode(), "gcBtn"));
                s.Save();
                s.Frames(2);
            }
            if (round == 3) {
                // An income boost bought with diamonds, then closed.
                g.Click("timeBtn");
                s.Frames(1);
                game::UIBase* panel = g.uiMgr.GetUI(game::UIType::TimeItemUI);
                ASSERT_NE(panel, nullptr);
                g.Tap(*game::UIBase::FindTf(panel->GetNode(), "getBtn"));
                s.Save();
                g.Tap(*game::UIBase::FindTf(panel->GetNode(), "closeBtn"));
                s.Save();
                s.Frames(2);
            }
        }
        // Income ticks and the boost counting down.
        s.Frames(6 * 60);
        moments = std::move(s.moments);
        ASSERT_TRUE(std::any_of(moments.begin(), moments.end(), [](const Moment& m) { return m.mergeFlying; }))
            << "the session saved while a merge was flying";
        ASSERT_GT(moments.back().speedDouble + moments.back().speedThree, 0) << "a boost was bought";
    }

    // What each moment will be once its merge has landed: the board that
    // stood at the first moment from there on with nothing flying (the
    // session touches nothing while a merge flies), and the best score seen
    // up to then.
    std::vector<Slots> landed(moments.size());
    std::vector<int> best(moments.size());
    {
        Slots next = moments.back().visible;
        for (std::size_t i = moments.size(); i-- > 0;) {
            if (!moments[i].mergeFlying) next = moments[i].visible;
            landed[i] = next;
        }
        int high = startScore;
        for (std::size_t i = 0; i < moments.size(); ++i) {
            high = std::max(high, Score(landed[i]));
            best[i] = high;
        }
    }

    // Identical saves load alike: each distinct one is loaded once.
    std::map<std::string, Reloaded> cache;
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE("moment " + std::to_string(i) + (m.mergeFlying ? ", a merge flying" : ""));
        const std::string key = m.saved.PosCarId + "/" + m.saved.LastOutTime + "/" +
                                std::to_string(m.saved.CarAllLevel) + "/" + std::to_string(m.saved.Gold) + "/" +
                                std::to_string(m.saved.Diamond) + "/" + std::to_string(m.saved.SpeedDoubleSeconds) + "/" +
                                std::to_string(m.saved.SpeedThreeSecods);
        auto found = cache.find(key);
        if (found == cache.end()) found = cache.emplace(key, Reload(m.saved)).first;
        const Reloaded& r = found->second;
        EXPECT_EQ(Text(r.slots), Text(landed[i]));
        EXPECT_EQ(r.carAllLevel, best[i]) << "the score is the best the board reached";
        EXPECT_GE(r.carAllLevel, Score(r.slots));
        EXPECT_EQ(r.gold, m.gold);
        EXPECT_EQ(r.diamond, m.diamond);
        EXPECT_EQ(r.roadId, m.roadId);
        EXPECT_EQ(r.speedDouble, m.speedDouble);
        EXPECT_EQ(r.speedThree, m.speedThree);
        if (HasFailure()) break;
    }
}
