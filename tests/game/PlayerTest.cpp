// The race car on short tracks of box floors built in code: cruising,
// drifting through the corners, counting floors, falling off and being set
// back, finishing, and the nitro and braking rules.

#include "game/app/GameMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Player.h"
#include "game/driving/RaceHud.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include "support/RecordingHaptics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Vec3;
using game::CarState;
using game::Player;

constexpr float kDt = 1.0f / 60;

// The race HUD as the car sees it: the progress count and the nitro gauge.
class HudStandIn : public game::UIBase, public game::RaceHud {
public:
    int roadCountNum = 0;
    int roadCountNumTotal = 10;
    float collected = 0;
    int collects = 0;

    void Show(const game::UIArgs&) override {}
    void AddRoadCount() override { ++roadCountNum; }
    float GetRoadCount() override { return static_cast<float>(roadCountNum) / static_cast<float>(roadCountNumTotal); }
    void CollectNit(float num) override
    {
        collected += num;
        ++collects;
    }

protected:
    void Create() override
    {
        uiType = game::UIType::GameUI;
        uiLayer = game::UILayer::Bottom;
    }
};

// The revive and result screens: what each open was given.
class ScreenStandIn : public game::UIBase {
public:
    explicit ScreenStandIn(game::UIType type) : type(type) {}
    std::vector<game::UIArgs> opens;
    void Show(const game::UIArgs& args) override { opens.push_back(args); }

protected:
    void Create() override { uiType = type; }

private:
    game::UIType type;
};

// The car's controller with its speed and steps in reach of the tests.
class ProbePlayer : public Player {
public:
    void SetSpeed(float v) { m_fCurMoveSpeed(v); }
    void Step(float dt) { Simulate(dt); }
    void Enter(CarState state) { ChangeState(state); }
};

class PlayerTest : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/CarFixtures", 1, nullptr}};
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Install(world);
    engine::SilentAudioDevice& audio = InstallAudio();
    Node& startScene = world.GetScene().CreateNode("StartScene");
    game::UIMgr& uiMgr = MakeUIMgr();
    game::GameMgr& gameMgr = startScene.CreateChild("GameMgr")->AddComponent<game::GameMgr>();
    game::PlayerDate& playerDate = startScene.CreateChild("PlayerDate")->AddComponent<game::PlayerDate>();
    HudStandIn& hud = Screen<HudStandIn>(game::UIType::GameUI);
    ScreenStandIn& reviveUI = Screen<ScreenStandIn>(game::UIType::ReviveUI, game::UIType::ReviveUI);
    ScreenStandIn& resultUI = Screen<ScreenStandIn>(game::UIType::ResultUI, game::UIType::ResultUI);
    Node& roads = world.GetScene().CreateNode("roads");

    Node* car = nullptr;
    ProbePlayer* player = nullptr;

    engine::SilentAudioDevice& InstallAudio()
    {
        auto device = std::make_unique<engine::SilentAudioDevice>(world.Resources());
        auto& ref = *device;
        world.SetService<engine::AudioDevice>(std::move(device));
        return ref;
    }
    game::UIMgr& MakeUIMgr()
    {
        Node* node = startScene.CreateChild("UIMgr");
        auto& ui = node->AddComponent<game::UIMgr>();
        ui.uiRoot = node->CreateChild("UIRoot");
        return ui;
    }
    // A screen made as the screen manager makes one, closed.
    template <typename T, typename... Args>
    T& Screen(game::UIType type, Args&&... args)
    {
        Node* node = uiMgr.uiRoot->CreateChild(std::string(game::UITypeName(type)));
        auto& screen = node->AddComponent<T>(std::forward<Args>(args)...);
        screen._init();
        node->SetActive(false);
        uiMgr.uiDic[type] = node;
        return screen;
    }

    // A floor cell as the track builder places them: its origin on the
    // cell's corner, the cell reaching 10 towards -x and -z, its top at the
    // origin's height.
    Node& Floor(const std::string& name, Vec3 origin, Vec3 cells = {1, 1, 1})
    {
        Node* floor = roads.CreateChild(name);
        floor->SetLayer(11);
        floor->SetPosition(origin);
        const Vec3 size{10 * cells.x, 1, 10 * cells.z};
        floor->AddComponent<engine::BoxCollider>(size, Vec3{-size.x / 2, -0.5f, -size.z / 2});
        return *floor;
    }
    // n floors one after the other towards -z, the first at origin.
    std::vector<Node*> RightRun(int n, Vec3 origin, const std::string& name = "road_1_R")
    {
        std::vector<Node*> out;
        for (int i = 0; i < n; ++i) out.push_back(&Floor(name, origin + Vec3{0, 0, -10.0f * i}));
        return out;
    }

    // The car as the race controller loads it: a box body on the floor,
    // effect anchors at child index 2 and 3 each with "danqi" and "tail".
    ProbePlayer& Car(Vec3 position, Vec3 angles = {0, 180, 0}, const std::string& level = "1")
    {
        car = roads.CreateChild("car_01");
        car->SetPosition(position);
        car->SetEulerAngles(angles);
        car->AddComponent<engine::BoxCollider>(Vec3{1.6f, 0.8f, 3.2f}, Vec3{0, 0.4f, 0});
        car->CreateChild("body");
        car->CreateChild("wheels");
        for (const char* anchor : {"effectL", "effectR"}) {
            Node* a = car->CreateChild(anchor);
            a->CreateChild("danqi");
            a->CreateChild("tail")->AddComponent<engine::TrailRenderer>();
        }
        player = &car->AddComponent<ProbePlayer>();
        player->Init(level);
        return *player;
    }
    // GameMgr::StarPlay.
    void Go()
    {
        gameMgr.isPlay = true;
        player->StartPlay();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Frames until cond holds; false after limit frames.
    template <typename F>
    bool FramesUntil(F cond, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (cond()) return true;
            world.Step(kDt);
        }
        return cond();
    }
    bool Effect(int anchor, const char* name) const { return car->Child(anchor)->Find(name)->ActiveSelf(); }
    float Yaw() const { return car->EulerAngles().y; }
    // One big floor for the tests that are not about floors.
    Node& Slab() { return Floor("road_big_R", {150, 0, 150}, {30, 1, 30}); }
    int Once(const char* sound) const { return audio.OnceCount(std::string("Music/") + sound); }
    void OpenHud() { uiMgr.OpenUI(game::UIType::GameUI); }
    // The bool an open of the result screen was given.
    static bool Won(const game::UIArgs& args) { return std::any_cast<bool>(args.at(0)); }
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Yaw in (-180, 180] around the expected one, so 359.9999 reads as -0.0001.
float YawOff(float yaw, float expected)
{
    float d = std::fmod(yaw - expected, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST_F(PlayerTest, CruisesDownAStraightCountingEachNewFloorOnce)
{
    auto floors = RightRun(8, {0, 0, 22});
    Car({-5, 0, 17});
    OpenHud();
    Frames(5); // the first floor's contact begins before the race is live
    Go();
    EXPECT_EQ(player->m_eState, CarState::Move);
    ASSERT_NE(audio.CurrentLoop(), nullptr);
    EXPECT_EQ(audio.CurrentLoop()->Path(), "Music/CarMove");
    EXPECT_TRUE(Effect(2, "tail") && Effect(3, "tail"));
    EXPECT_FALSE(Effect(2, "danqi") || Effect(3, "danqi"));

    // 20 units/s at 8 units/s²: 2.5 s from rest, never beyond.
    float last = 0;
    int cruiseFrame = -1;
    for (int frame = 1; frame <= 210; ++frame) {
        world.Step(kDt);
        const float v = player->CurMoveSpeed();
        ASSERT_GE(v, last) << frame;
        ASSERT_LE(v, 20.0f) << frame;
        if (v == 20.0f && cruiseFrame < 0) cruiseFrame = frame;
        last = v;
        ASSERT_EQ(player->m_eState, CarState::Move) << frame;
        ASSERT_GE(player->RoadCount, 1) << frame;
    }
    EXPECT_GE(cruiseFrame, 149);
    EXPECT_LE(cruiseFrame, 151);
    // Straight down -Z: the heading holds.
    EXPECT_NEAR(car->Position().x, -5, 1e-3f);
    EXPECT_NEAR(YawOff(Yaw(), 180), 0, 1e-3f);
    ExpectNear(player->m_CurMoveDir, {0, 0, -1}, 1e-5f);

    // 25 units of acceleration and 1 s of cruise from z 17: at z -28, the
    // car's nose on the sixth floor.
    EXPECT_NEAR(car->Position().z, 17 - 25 - 20, 0.5f);
    const std::vector<engine::NodeHandle> touched(floors.begin() + 1, floors.begin() + 6);
    EXPECT_EQ(player->roadLists, touched);
    EXPECT_EQ(hud.roadCountNum, 5);
}

TEST_F(PlayerTest, DriftsSwingTheCarThroughAQuarterCircleAndSnapItsHeading)
{
    struct Case {
        const char* name;
        float startYaw;
        bool down;
        float endYaw;
        Vec3 endDir;
        // Frames the drift lasts, and the swing it makes.
        int minFrames, maxFrames;
        Vec3 swing;
    } cases[] = {
        // 2 rad/s: a quarter turn in 0.785 s; at 20 units/s a radius of 10.
        {"left from -Z", 180, true, 270, {-1, 0, 0}, 46, 49, {-10, 0, -10}},
        {"right from -X", 270, false, 180, {0, 0, -1}, 46, 49, {-10, 0, -10}},
        // Already heading there: back to Move on the first drift step.
        {"left along -X", 270, true, 270, {-1, 0, 0}, 1, 1, {-20.0f / 60, 0, 0}},
        {"right along -Z", 180, false, 180, {0, 0, -1}, 1, 1, {0, 0, -20.0f / 60}},
    };
    Slab();
    OpenHud();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (car) {
            car->SetActive(false);
            world.GetScene().Destroy(*car);
        }
        Car({0, 0, 0}, {0, c.startYaw, 0});
        Frames(2);
        Go();
        ASSERT_TRUE(FramesUntil([&] { return player->CurMoveSpeed() == 20.0f; }));
        const int drifts = Once("Drift");
        hud.collected = 0;
        const Vec3 from = car->Position();

        if (c.down)
            player->OnDown();
        else
            player->OnUp();
        EXPECT_EQ(player->m_eState, c.down ? CarState::DriftLeft : CarState::DriftRight);
        EXPECT_EQ(Once("Drift"), drifts + 1);
        EXPECT_TRUE(Effect(2, "danqi") && Effect(3, "danqi"));
        EXPECT_EQ(player->m_vTargetAngle, (Vec3{0, c.endYaw, 0}));

        int frames = 0;
        int turnedAt = -1;
        while (player->m_eState != CarState::Move && frames < 120) {
            world.Step(kDt);
            ++frames;
            if (turnedAt < 0 && !player->m_bRotationing) turnedAt = frames;
        }
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        if (c.maxFrames > 1) {
            // The body leads: 90 degrees at 400 degrees/s take 14 frames.
            EXPECT_LE(turnedAt, 14);
            EXPECT_LT(turnedAt, frames);
            // Two tenths of a gauge per second of drift at add_n2o 10.
            EXPECT_NEAR(hud.collected, 0.1f * static_cast<float>(frames) * kDt, 1e-3f);
        }
        ExpectNear(car->Position() - from, c.swing, 0.6f);
        EXPECT_NEAR(YawOff(Yaw(), c.endYaw), 0, 1e-3f);
        EXPECT_FALSE(player->m_bRotationing);
        EXPECT_FALSE(Effect(2, "danqi") || Effect(3, "danqi"));

        // Straight on again along the new heading.
        const float collected = hud.collected;
        world.Step(kDt);
        ExpectNear(player->m_CurMoveDir, car->Forward(), 1e-6f);
        ExpectNear(player->m_CurMoveDir, c.endDir, 1e-4f);
        EXPECT_EQ(hud.collected, collected);
    }
}

TEST_F(PlayerTest, PressesCountOnlyInMoveAndTheDriftThatCanBeReversed)
{
    struct Case {
        CarState state;
        bool down;
        CarState after;
    } cases[] = {
        {CarState::Move, true, CarState::DriftLeft},       {CarState::Move, false, CarState::DriftRight},
        {CarState::DriftRight, true, CarState::DriftLeft}, {CarState::DriftLeft, false, CarState::DriftRight},
        {CarState::DriftLeft, true, CarState::DriftLeft},  {CarState::DriftRight, false, CarState::DriftRight},
        {CarState::Fly, true, CarState::Fly},              {CarState::Fly, false, CarState::Fly},
        {CarState::Die, true, CarState::Die},              {CarState::Finish, false, CarState::Finish},
        {CarState::Invalid, true, CarState::Invalid},      {CarState::Invalid, false, CarState::Invalid},
    };
    Slab();
    Car({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.state)) + (c.down ? " down" : " up"));
        player->m_eState = c.state;
        player->m_eLastState = CarState::Invalid;
        const int drifts = Once("Drift");
        const test_support::RecordingHaptics haptics;
        if (c.down)
            player->OnDown();
        else
            player->OnUp();
        EXPECT_EQ(player->m_eState, c.after);
        const bool changed = c.after != c.state;
        EXPECT_EQ(Once("Drift"), drifts + (changed ? 1 : 0));
        // Every drift that starts is felt once; a refused press is not.
        EXPECT_EQ(haptics.pulses, std::vector<engine::HapticPulse>(changed ? 1 : 0, engine::HapticPulse::DriftStart));
        EXPECT_EQ(player->m_eLastState, changed ? c.state : CarState::Invalid);
    }
    // None of the state queries is fooled either.
    player->m_eState = CarState::Die;
    EXPECT_FALSE(player->isCanMove());
    EXPECT_FALSE(player->isCanOpenNit());
    EXPECT_TRUE(player->isDie());
    player->m_eState = CarState::Fly;
    EXPECT_TRUE(player->isCanMove());
    EXPECT_FALSE(player->isCanOpenNit());
}

TEST_F(PlayerTest, FliesOverAGapKeepingItsSpeedAndLandsBackInMove)
{
    // Five floors at height 0, then a run two units lower from the edge on.
    RightRun(5, {0, 0, 22});
    auto lower = RightRun(5, {0, -2, -28});
    Car({-5, 0, 17});
    OpenHud();
    Frames(2);
    Go();
    ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Fly; }, 300));
    EXPECT_LE(player->RoadCount, 0);
    EXPECT_EQ(player->m_CurMoveDir.y, 0.0f);
    const float speed = player->CurMoveSpeed();
    const Vec3 at = car->Position();
    Frames(6);
    ASSERT_EQ(player->m_eState, CarState::Fly);
    EXPECT_EQ(player->CurMoveSpeed(), speed);
    EXPECT_NEAR(at.z - car->Position().z, speed * 6 * kDt, 1e-3f);
    EXPECT_LT(car->Position().y, at.y);

    ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Move; }, 120));
    EXPECT_EQ(player->RoadCount, 1);
    // Two units down at 20 units/s: about 13 units on, on the second low floor.
    EXPECT_EQ(player->roadLists.back(), lower[1]);
    EXPECT_NEAR(YawOff(Yaw(), 180), 0, 1e-3f);
    Frames(30);
    EXPECT_EQ(player->m_eState, CarState::Move);
    EXPECT_NEAR(car->Position().y, -2, 0.05f);
}

TEST_F(PlayerTest, FallsOffAGapDiesBelowMinusFourAndStandsOnTheLastFloorTouched)
{
    struct Case {
        const char* name;
        // Floors towards -Z ("_R") or -X ("_L"), at this height.
        bool right;
        float height;
        float yaw;
    } cases[] = {{"right-running at 0", true, 0, 180}, {"left-running after a ramp", false, 2.5f, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resultUI.opens.clear();
        std::vector<Node*> floors;
        const Vec3 origin{0, c.height, 22};
        for (int i = 0; i < 4; ++i) {
            const Vec3 step = c.right ? Vec3{0, 0, -10.0f * i} : Vec3{-10.0f * i, 0, 0};
            floors.push_back(&Floor(c.right ? "road_1_R" : "road_1_L", origin + step));
        }
        Car(origin + Vec3{-5, 0, -5}, {0, c.yaw, 0});
        OpenHud();
        hud.roadCountNum = 0;
        Frames(2);
        Go();
        const int loses = Once("Lose");
        const int stops = audio.StopAllCount();

        ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Die; }, 400));
        // Fallen below -4, noticed at the next once-a-second look.
        EXPECT_EQ(player->m_eLastState, CarState::Fly);
        const Vec3 o = floors.back()->Position();
        ExpectNear(car->Position(), {o.x - 5, c.height, o.z - 5}, 1e-4f);
        EXPECT_NEAR(YawOff(Yaw(), c.yaw), 0, 1e-3f);
        EXPECT_FALSE(gameMgr.isPlay);
        EXPECT_EQ(audio.StopAllCount(), stops + 1);
        // Three of ten floors: no revive on offer.
        EXPECT_EQ(hud.roadCountNum, 3);
        EXPECT_EQ(Once("Lose"), loses + 1);
        ASSERT_EQ(resultUI.opens.size(), 1u);
        EXPECT_FALSE(Won(resultUI.opens[0]));
        EXPECT_TRUE(reviveUI.opens.empty());

        // It brakes from its speed to 0 in 1.5 s, stays on that floor and
        // stays dead: nothing more happens outside a live race.
        const float speed = player->CurMoveSpeed();
        Frames(45);
        EXPECT_NEAR(player->CurMoveSpeed(), speed - 20.0f * 45 / 90, 0.01f);
        Frames(120);
        EXPECT_EQ(player->CurMoveSpeed(), 0.0f);
        EXPECT_EQ(player->m_eState, CarState::Die);
        EXPECT_NEAR(car->Position().y, c.height, 0.05f);
        EXPECT_EQ(resultUI.opens.size(), 1u);

        car->SetActive(false);
        for (Node* f : floors) f->SetActive(false);
        car = nullptr;
    }
}

TEST_F(PlayerTest, AFallOpensTheReviveOfferOnlyPastHalfTheTrackAndOnlyOnce)
{
    struct Case {
        int counted, total;
        bool revived;
        bool offer;
    } cases[] = {{3, 10, false, false}, {5, 10, false, false}, {6, 10, false, true}, {9, 10, true, false}};
    Slab();
    OpenHud();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.counted) + "/" + std::to_string(c.total) + (c.revived ? " revived" : ""));
        if (car) car->SetActive(false);
        Car({0, 0, 0});
        Frames(2);
        gameMgr.isRevive = c.revived;
        Go();
        hud.roadCountNum = c.counted;
        hud.roadCountNumTotal = c.total;
        reviveUI.opens.clear();
        resultUI.opens.clear();
        const int loses = Once("Lose");

        car->SetPosition({0, -10, 0});
        ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Die; }, 90));
        // Never touched a floor: back to the start placement.
        ExpectNear(car->Position(), {0, 0, 0}, 1e-5f);
        EXPECT_EQ(reviveUI.opens.size(), c.offer ? 1u : 0u);
        EXPECT_EQ(resultUI.opens.size(), c.offer ? 0u : 1u);
        EXPECT_EQ(Once("Lose"), loses + (c.offer ? 0 : 1));

        // Out of the race a second fall only sets the car back.
        car->SetPosition({0, -10, 0});
        player->m_eState = CarState::Fly;
        ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Die; }, 90));
        ExpectNear(car->Position(), {0, 0, 0}, 1e-5f);
        EXPECT_EQ(reviveUI.opens.size() + resultUI.opens.size(), 1u);
    }
}

TEST_F(PlayerTest, AReviveDrivesOnFromTheRespawnWithTheSameProgressAndASecondFallEndsTheRace)
{
    auto floors = RightRun(4, {0, 0, 22});
    Car({-5, 0, 17});
    OpenHud();
    hud.roadCountNumTotal = 4;
    Frames(2);
    Go();
    ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Die; }, 400));
    ASSERT_EQ(reviveUI.opens.size(), 1u);
    EXPECT_EQ(hud.roadCountNum, 3);

    // The revive's reward, a while later: both flags, then a countdown; the
    // next braking step ends the dead state directly.
    Frames(120);
    gameMgr.isRevive = true;
    gameMgr.isPlay = true;
    Frames(1);
    EXPECT_EQ(player->m_eState, CarState::Invalid);
    EXPECT_EQ(player->m_eLastState, CarState::Fly);
    Frames(180);
    EXPECT_EQ(player->m_eState, CarState::Invalid);

    Go();
    EXPECT_EQ(player->RoadCount, 1);
    const std::vector<engine::NodeHandle> touched(floors.begin() + 1, floors.end());
    EXPECT_EQ(player->roadLists, touched);
    ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Die; }, 400));
    EXPECT_EQ(hud.roadCountNum, 3);
    EXPECT_EQ(reviveUI.opens.size(), 1u);
    ASSERT_EQ(resultUI.opens.size(), 1u);
    EXPECT_FALSE(Won(resultUI.opens[0]));
}

TEST_F(PlayerTest, TheEndFloorTurnsTheCarRoundStopsItAndWinsOnce)
{
    RightRun(4, {0, 0, 22});
    Node& end = Floor("road_end", {0, 0, -18});
    Node* fireWork = end.CreateChild("FireWork");
    fireWork->SetActive(false);
    game::RoadMgr2::Ins().floorList = {&end};
    Car({-5, 0, 17});
    OpenHud();
    playerDate.SetRoadId(3);
    playerDate.SetDiamond(40);
    Frames(2);
    Go();
    const int stops = audio.StopAllCount();
    ASSERT_TRUE(FramesUntil([&] { return player->m_eState == CarState::Finish; }, 400));
    EXPECT_EQ(player->roadLists, std::vector<engine::NodeHandle>{&end});
    EXPECT_EQ(audio.StopAllCount(), stops + 1);
    EXPECT_FALSE(Effect(2, "tail") || Effect(3, "tail") || Effect(2, "danqi"));
    EXPECT_TRUE(player->m_bRotationing);
    EXPECT_NEAR(YawOff(player->m_vTargetAngle.y, 0), 0, 1e-3f);

    // The contact came before the frame's step, which already braked once:
    // from 20 to 0 in 0.5 s, then the stop event on the next braking step.
    EXPECT_NEAR(player->CurMoveSpeed(), 20 - 40 * kDt, 1e-3f);
    int frames = 1;
    while (player->m_eState == CarState::Finish && frames < 120) {
        world.Step(kDt);
        ++frames;
    }
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 32);
    EXPECT_EQ(player->m_eState, CarState::Invalid);
    EXPECT_FALSE(gameMgr.isPlay);
    EXPECT_EQ(playerDate.RoadId(), 4);
    EXPECT_EQ(Once("Victory"), 1);
    EXPECT_TRUE(fireWork->ActiveSelf());
    // Facing back the way it came, still on the end floor.
    ExpectNear(car->Forward(), {0, 0, 1}, 1e-3f);
    EXPECT_GT(car->Position().z, -28);
    EXPECT_LT(car->Position().z, -18);

    // Until the result screen pays, a save holds the award of the row the
    // next stage races as paid, so quitting at the finish loses nothing.
    EXPECT_EQ(playerDate.Diamond(), engine::Decimal(40));
    EXPECT_EQ(playerDate.Saved().Diamond, 47.0);

    // The result screen, with a win, 1.2 s after the stop.
    Frames(70);
    EXPECT_TRUE(resultUI.opens.empty());
    Frames(4);
    ASSERT_EQ(resultUI.opens.size(), 1u);
    EXPECT_TRUE(Won(resultUI.opens[0]));
    Frames(200);
    EXPECT_EQ(resultUI.opens.size(), 1u);
    EXPECT_EQ(playerDate.RoadId(), 4);
}

TEST_F(PlayerTest, ARaceLeftBetweenTheStopAndTheResultStillPaysTheStageWon)
{
    RightRun(4, {0, 0, 22});
    Node& end = Floor("road_end", {0, 0, -18});
    end.CreateChild("FireWork")->SetActive(false);
    game::RoadMgr2::Ins().floorList = {&end};
    Car({-5, 0, 17});
    OpenHud();
    playerDate.SetRoadId(2);
    playerDate.SetDiamond(10);
    Frames(2);
    Go();
    ASSERT_TRUE(FramesUntil([&] { return playerDate.RoadId() == 3; }, 600));

    // Home from the pause menu before the result screen came up.
    Screen<ScreenStandIn>(game::UIType::MainUI, game::UIType::MainUI);
    gameMgr.player = player;
    Frames(20);
    gameMgr.CloseGame();
    EXPECT_EQ(playerDate.Diamond(), engine::Decimal(15));
    EXPECT_EQ(playerDate.Saved().Diamond, 15.0);
    Frames(120);
    EXPECT_TRUE(resultUI.opens.empty());
    EXPECT_EQ(playerDate.Diamond(), engine::Decimal(15));
}

TEST_F(PlayerTest, NitroBurnsToTheTopSpeedThenDecaysToCruise)
{
    Slab();
    Car({0, 0, 0});
    Frames(2);
    Go();
    ASSERT_TRUE(FramesUntil([&] { return player->CurMoveSpeed() == 20.0f; }));
    ASSERT_TRUE(player->isCanOpenNit());
    player->OpenNit();
    EXPECT_TRUE(Effect(2, "danqi") && Effect(3, "danqi"));

    // 10 units/s² from 20 to 30: about a second.
    int frames = 0;
    while (player->isOpenNit && frames < 200) {
        world.Step(kDt);
        ++frames;
        ASSERT_LE(player->CurMoveSpeed(), 30.0f);
    }
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(player->CurMoveSpeed(), 30.0f);
    EXPECT_FALSE(Effect(2, "danqi") || Effect(3, "danqi"));

    // Back down at 5 units/s²: 25 after a second, cruise after two, no lower.
    Frames(60);
    EXPECT_NEAR(player->CurMoveSpeed(), 25, 0.01f);
    Frames(61);
    EXPECT_EQ(player->CurMoveSpeed(), 20.0f);
    Frames(30);
    EXPECT_EQ(player->CurMoveSpeed(), 20.0f);
}

TEST_F(PlayerTest, SpeedRulesAtTheirEdges)
{
    Slab();
    Car({0, 0, 0});
    player->m_eState = CarState::Move;

    // A top speed below the current speed ends a burn on the next step.
    player->SetSpeed(20);
    player->MoveSpeedMax = 15;
    player->OpenNit();
    player->NitSystem(kDt);
    EXPECT_FALSE(player->isOpenNit);
    EXPECT_EQ(player->CurMoveSpeed(), 15.0f);
    player->MoveSpeedMax = 30;

    // Acceleration stops exactly at cruise and leaves a faster car alone.
    struct Accel {
        float from, after;
    } accels[] = {{0, 8 * kDt}, {19.9f, 20}, {20, 20}, {26, 26}};
    for (const auto& a : accels) {
        player->SetSpeed(a.from);
        player->AddMoveSpeed(kDt);
        EXPECT_FLOAT_EQ(player->CurMoveSpeed(), a.after) << a.from;
    }

    // Braking: a burn ends at once and the speed is capped at cruise first;
    // a dying car loses its cruise speed in 1.5 s, a finishing one in 0.5 s.
    struct Brake {
        const char* name;
        float from;
        bool burning;
        float time;
        float after;
    } brakes[] = {
        {"die", 20, false, -1, 20 - 20 * kDt / 1.5f},
        {"finish", 20, false, 0.5f, 20 - 20 * kDt / 0.5f},
        {"finish on nitro", 27, true, 0.5f, 20 - 20 * kDt / 0.5f},
        {"nearly stopped", 0.1f, false, 0.5f, 0},
    };
    for (const auto& b : brakes) {
        SCOPED_TRACE(b.name);
        player->SetSpeed(b.from);
        if (b.burning) player->OpenNit();
        player->SubMoveSpeed(kDt, 0, b.time);
        EXPECT_FALSE(player->isOpenNit);
        EXPECT_FALSE(Effect(2, "danqi"));
        EXPECT_NEAR(player->CurMoveSpeed(), b.after, 1e-5f);
    }
    // At rest outside a live race braking changes nothing.
    player->m_eState = CarState::Die;
    player->SetSpeed(0);
    player->SubMoveSpeed(kDt, 0, -1);
    EXPECT_EQ(player->m_eState, CarState::Die);
}

TEST_F(PlayerTest, PauseFreezesTheCarItsBrakingAndTheFallCheck)
{
    Slab();
    Car({0, 0, 0});
    Frames(2);
    Go();
    Frames(40);
    world.Time().SetTimeScale(0);
    Frames(1);
    const Vec3 at = car->Position();
    const float speed = player->CurMoveSpeed();
    const float check = player->m_fCheckDieDeltaTime;
    Frames(60);
    EXPECT_EQ(car->Position(), at);
    EXPECT_EQ(player->CurMoveSpeed(), speed);
    EXPECT_EQ(player->m_fCheckDieDeltaTime, check);

    world.Time().SetTimeScale(1);
    player->Enter(CarState::Die);
    Frames(10);
    const float dying = player->CurMoveSpeed();
    world.Time().SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(player->CurMoveSpeed(), dying);
}

TEST_F(PlayerTest, InitLoadsTheCarTuningEachTimeAndTheStartPlacementOnce)
{
    Slab();
    ProbePlayer& p = Car({-4.93f, 0, -3.61f});
    EXPECT_TRUE(p.isInit);
    EXPECT_EQ(p.m_Trans, car);
    ExpectNear(p.oriPos, {-4.93f, 0, -3.61f}, 1e-6f);
    EXPECT_NEAR(YawOff(p.oriQua.y, 180), 0, 1e-3f);
    EXPECT_FLOAT_EQ(p.MoveSpeed, 20);
    EXPECT_FLOAT_EQ(p.AddSpeed, 8);
    EXPECT_FLOAT_EQ(p.NitrogenAddSpeed, 10);
    EXPECT_FLOAT_EQ(p.NitrogenSubSpeed, 5);
    EXPECT_FLOAT_EQ(p.MoveSpeedMax, 30);
    EXPECT_FLOAT_EQ(p.NitrogenCollectSpeed, 10);
    EXPECT_FLOAT_EQ(p.DriftSubSpeed, -3);
    EXPECT_FLOAT_EQ(p.NitrogenDriftSubSpeed, -1.5f);
    EXPECT_FLOAT_EQ(p.DriftControl, 0.5f);
    EXPECT_FLOAT_EQ(p.FlySubSpeedTime, 1.5f);
    EXPECT_FLOAT_EQ(p.FlySubSpeedScale, 1);
    ASSERT_NE(p.m_RigidBody, nullptr);
    EXPECT_EQ(p.m_RigidBody, car->GetComponent<engine::RigidBody>());
    EXPECT_EQ(p.m_RigidBody->Mass(), 5);
    EXPECT_EQ(p.m_RigidBody->Drag(), 0);
    EXPECT_EQ(p.m_RigidBody->AngularDrag(), 0);
    EXPECT_EQ(p.m_RigidBody->CollisionDetection(), engine::CollisionDetectionMode::ContinuousDynamic);

    // A later race with another car id: new tuning (cruise capped at 25),
    // the same start placement, no touched floors.
    p.roadLists.push_back(car);
    car->SetPosition({-40, 0, -60});
    p.Init("2");
    EXPECT_FLOAT_EQ(p.MoveSpeed, 25);
    EXPECT_FLOAT_EQ(p.MoveSpeedMax, 40);
    EXPECT_FLOAT_EQ(p.NitrogenCollectSpeed, 12);
    ExpectNear(p.oriPos, {-4.93f, 0, -3.61f}, 1e-6f);
    EXPECT_TRUE(p.roadLists.empty());
    EXPECT_EQ(car->GetComponent<engine::RigidBody>(), p.m_RigidBody);

    // A cruise speed stored as a whole number is a broken row.
    try {
        p.Init("3");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("car_attr"), std::string::npos) << what;
        EXPECT_NE(what.find("speed_normal"), std::string::npos) << what;
    }
}

TEST_F(PlayerTest, StartPlayWithoutInitTakesCarOneAndClearResetsTheRace)
{
    Slab();
    Node& bare = *roads.CreateChild("car_01");
    bare.SetPosition({0, 0, 0});
    bare.SetEulerAngles({0, 180, 0});
    bare.AddComponent<engine::BoxCollider>(Vec3{1.6f, 0.8f, 3.2f}, Vec3{0, 0.4f, 0});
    auto& p = bare.AddComponent<ProbePlayer>();
    gameMgr.isPlay = true;
    p.StartPlay();
    EXPECT_TRUE(p.isInit);
    EXPECT_FLOAT_EQ(p.MoveSpeed, 20);
    EXPECT_EQ(p.m_eState, CarState::Move);
    EXPECT_EQ(p.m_fCurRotationSpeed, 400);
    EXPECT_EQ(p.RoadCount, 1);
    ExpectNear(p.m_CurMoveDir, {0, 0, -1}, 1e-6f);

    // Leaving a race mid-burn: the next race must not start on nitro.
    Frames(30);
    p.OpenNit();
    p.roadLists.push_back(&bare);
    const std::size_t touched = p.roadLists.size();
    gameMgr.isRevive = true;
    p.Clear(false);
    EXPECT_EQ(p.roadLists.size(), touched);
    p.Clear(true);
    EXPECT_TRUE(p.roadLists.empty());
    EXPECT_FALSE(p.isOpenNit);
    EXPECT_EQ(p.m_eState, CarState::Invalid);
    EXPECT_EQ(p.m_eLastState, CarState::Invalid);
    EXPECT_EQ(p.CurMoveSpeed(), 0.0f);
    EXPECT_EQ(p.m_fCheckDieDeltaTime, 1.0f);
    Frames(10);
    EXPECT_EQ(p.CurMoveSpeed(), 0.0f);
}

TEST_F(PlayerTest, HeadingSnapPicksTheNearerTrackDirection)
{
    struct Case {
        Vec3 angles;
        float yaw;
    } cases[] = {{{0, 180, 0}, 180}, {{0, 200, 0}, 180}, {{0, 224, 0}, 180}, {{0, 225, 0}, 180},
                 {{0, 226, 0}, 270}, {{0, 300, 0}, 270}, {{0, 170, 0}, 180}, {{10, 260, 5}, 270}};
    Slab();
    Car({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.angles.y));
        car->SetEulerAngles(c.angles);
        player->m_bRotationing = true;
        player->CorrectRotationY();
        EXPECT_NEAR(YawOff(Yaw(), c.yaw), 0, 1e-3f);
        EXPECT_EQ(player->m_vTargetAngle.y, c.yaw);
        EXPECT_FALSE(player->m_bRotationing);
        // Pitch and roll stay.
        EXPECT_NEAR(YawOff(car->EulerAngles().x, c.angles.x), 0, 1e-3f);
        EXPECT_NEAR(YawOff(car->EulerAngles().z, c.angles.z), 0, 1e-3f);
    }
}

} // namespace
