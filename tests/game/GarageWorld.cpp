/*
 * Builds a garage on the start scene with the boot step off, and drives it as a player would. The
 * constructor makes the car icons, starts the scene, writes the player data and then hands the
 * icons to the pool. Open() has to come before whatever looks the garage up, such as Slot(),
 * Board() or Click(). Presses enter through the UI system at screen points, and results are read
 * from the scene nodes, the tips screen and the audio device. Drag() and Tap() run no frame
 * themselves, so effects that need one wait for Step().
 */
#include "game/GarageWorld.h"

#include "support/GameFixture.h"

#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/track/PoolMgr.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiSystem.h"

#include <cstdio>
#include <stdexcept>

namespace garage_test {
namespace {

// Runs before the world exists, so it only fills in a description for the scene to be built from.
game_test::StartSceneDef MakeDef(const GarageWorldDef& def)
{
    game_test::StartSceneDef out;
    out.seed = def.seed;
    out.nowSeconds = game_test::kDefaultNow;
    out.services.adId = game_test::kDefaultAdId;
    // The tests set the player data up themselves; nothing starts up.
    out.boot = false;
    // No folder: the cloud store answers every request at once with a failure.
    out.moreServices = [](engine::World& world, game::GameServices& services) {
        // The store needs the world's main queue, which exists only once the world does, hence a
        // callback instead of a ready object.
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{}, world.MainQueue());
    };
    return out;
}

// Thirty 16 x 12 icons named as the car table names its cars.
std::unique_ptr<engine::SpriteAtlas> MakeCarAtlas()
{
    // One strip 480 pixels wide with four bytes of 255 per pixel; the icons differ only in name
    // and position.
    engine::Image picture{16 * 30, 12, std::vector<std::uint8_t>(16 * 30 * 12 * 4, 255), 0, "garage-test-cars"};
    std::string sheet = R"({"image": "Car.png", "sprites": {)";
    for (int i = 1; i <= 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "icon_car_%02d", i);
        // Icon i starts at x = (i - 1) * 16: icon_car_02 at 16, and icon_car_30 at 464, ending
        // exactly at the strip's width of 480.
        sheet += (i > 1 ? ", " : "") + std::string("\"") + name + "\": {\"x\": " + std::to_string((i - 1) * 16) +
                 ", \"y\": 0, \"w\": 16, \"h\": 12}";
    }
    sheet += "}}";
    return engine::SpriteAtlas::FromJson("Texture/Atlas/Car", sheet, std::move(picture));
}

// Called from the constructor's initialiser list, after the scene is up, because PlayerDate::ins
// has to be set by then.
game::PlayerDate& MakePlayer(const GarageWorldDef& def)
{
    if (!game::PlayerDate::ins) throw std::logic_error("GarageWorld: the start scene has no PlayerDate");
    game::PlayerDate& player = *game::PlayerDate::ins;
    // As the start-up leaves a new player; then the slots the test asks for.
    player.SetCarAllLevel(1);
    std::vector<std::string> open;
    for (int s = 1; s <= def.openSlots; ++s) open.push_back(std::to_string(s));
    player.SetCarUnlockPos(std::move(open));
    player.SetUnlockCarLevel(def.unlockCarLevel);
    player.SetRanBuyCarId(1);
    player.SetCarModelId("1");
    player.SetRoadId(1);
    game::PlayerDate::SlotList slots;
    // Entry 0 is slot 1. Records beyond the end of SlotList are dropped, and slots without a
    // record keep the list's default.
    for (std::size_t i = 0; i < def.posCarId.size() && i < slots.size(); ++i) slots[i] = def.posCarId[i];
    player.SetPosCarId(slots);
    return player;
}

} // namespace

// Members initialise in the order the header declares them, so game has to stay ahead of the
// references taken from it. carAtlas comes first and is therefore destroyed last, after the game
// that uses it.
GarageWorld::GarageWorld(GarageWorldDef def)
    : carAtlas(MakeCarAtlas()),
      game(MakeDef(def)),
      world(game.World()),
      audio(static_cast<engine::SilentAudioDevice&>(world.GetService<engine::AudioDevice>())),
      sceneRoot(game.Scene()),
      uiMgr(*game::UIMgr::ins),
      gameMgr(*game::GameMgr::ins),
      player(MakePlayer(def))
{
    // The pool gets a bare pointer; carAtlas keeps the ownership.
    game::PoolMgr::Ins().atlas["Car"] = carAtlas.get();
}

// Defined here because the header only forward declares SpriteAtlas, and unique_ptr needs the full
// type to delete it.
GarageWorld::~GarageWorld() = default;

game::MainUI& GarageWorld::Open()
{
    auto* main = dynamic_cast<game::MainUI*>(uiMgr.OpenUI(game::UIType::MainUI));
    if (!main) throw std::runtime_error("GarageWorld::Open(): the garage screen did not open");
    Step();
    return *main;
}

// The cast gives null both for a screen that was not loaded and for one of another type, so one
// check covers both.
game::MainUI& GarageWorld::Garage() const
{
    auto* main = dynamic_cast<game::MainUI*>(uiMgr.LoadedUI(game::UIType::MainUI));
    if (!main) throw std::logic_error("GarageWorld::Garage(): the garage has not been opened");
    return *main;
}

void GarageWorld::Step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) world.Step(dt);
}

// Rounds to the nearest whole frame: 5.1 s gives 306 frames, even if the float product falls just
// below 306.
void GarageWorld::Seconds(float seconds) { Step(static_cast<int>(seconds * 60 + 0.5f)); }

engine::Node& GarageWorld::Slot(int s) const
{
    engine::Node* slot = Garage().PosNode(s);
    if (!slot) throw std::logic_error("GarageWorld::Slot(): no slot " + std::to_string(s));
    return *slot;
}

// A destroyed node can still be listed under its slot, for example after a merge, so such children
// are passed over.
game::CarItem* GarageWorld::Car(int s) const
{
    engine::Node& slot = Slot(s);
    for (std::size_t i = 0; i < slot.ChildCount(); ++i)
        if (!slot.Child(i)->IsDestroyed())
            if (auto* car = slot.Child(i)->GetComponent<game::CarItem>()) return car;
    return nullptr;
}

game::GiftItem* GarageWorld::Gift(int s) const
{
    engine::Node& slot = Slot(s);
    for (std::size_t i = 0; i < slot.ChildCount(); ++i)
        if (!slot.Child(i)->IsDestroyed())
            if (auto* gift = slot.Child(i)->GetComponent<game::GiftItem>()) return gift;
    return nullptr;
}

// Empty slots and slots holding a gift add no entry, so level 2 cars on slots 2 and 4 give {2, 2},
// {4, 2}.
std::vector<std::pair<int, int>> GarageWorld::Board() const
{
    std::vector<std::pair<int, int>> out;
    for (int s = 1; s <= game::MainUI::posCount; ++s)
        if (const game::CarItem* car = Car(s)) out.emplace_back(s, car->id);
    return out;
}

int GarageWorld::BoardScore() const
{
    int score = 0;
    for (auto [slot, level] : Board()) score += game::CarItem::CaulateCarLevel(level);
    return score;
}

engine::Vec2 GarageWorld::Centre(const engine::Node& node) const
{
    auto* rect = node.GetComponent<engine::RectTransform>();
    engine::Vec2 corners[4];
    if (!rect || !rect->GetScreenCorners(corners))
        throw std::logic_error("GarageWorld::Centre(): \"" + node.Name() + "\" is not on the screen");
    // Corners 0 and 2 lie opposite each other, so their average is the centre: (100, 200) and
    // (180, 260) give (140, 230).
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

void GarageWorld::Drag(engine::Vec2 from, engine::Vec2 to)
{
    engine::UiSystem& ui = *engine::UiSystem::Find(&world);
    // Brings the rectangles up to date first, so the press is tested against current positions
    // even when no frame has run since a change.
    ui.Layout();
    ui.PointerDown(from);
    // Past the drag threshold first, so a drop back on the start is a drag too.
    ui.PointerMove({from.x + 30, from.y + 30});
    ui.PointerMove(to);
    ui.PointerUp(to);
}

void GarageWorld::Tap(engine::Vec2 at)
{
    engine::UiSystem& ui = *engine::UiSystem::Find(&world);
    ui.Layout();
    ui.PointerDown(at);
    ui.PointerUp(at);
}

void GarageWorld::Click(const std::string& name)
{
    engine::Node* node = game::UIBase::FindTf(Garage().GetNode(), name);
    if (!node || !node->GetComponent<engine::Button>())
        throw std::logic_error("GarageWorld::Click(): the garage has no button \"" + name + "\"");
    // The tap lands at the button's centre, so a panel lying over it would take the press instead.
    Tap(*node);
}

void GarageWorld::PressBack()
{
    world.App().SetBackPressed(true);
    Step();
    // Released after one frame, or the following frames would still see the key down.
    world.App().SetBackPressed(false);
}

std::string GarageWorld::Tip() const
{
    // The text counts only while GetUI() returns the tips screen; otherwise the result is empty.
    auto* tips = dynamic_cast<game::TipsUI*>(uiMgr.GetUI(game::UIType::TipsUI));
    return tips && tips->myText ? tips->myText->GetText() : std::string();
}

int GarageWorld::Plays(const std::string& sound) const { return audio.OnceCount("Music/" + sound); }

engine::Decimal GarageWorld::Coins(int level)
{
    return engine::Decimal(game::CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["coins"].AsDouble());
}

engine::Decimal GarageWorld::Price(int level)
{
    return engine::Decimal(game::CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["costs"].AsDouble());
}

} // namespace garage_test
