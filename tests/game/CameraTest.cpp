// The follow camera and the small view helpers: following with the scene's
// offset, fitting an orthographic camera to the screen, the depth switch,
// the shadow caster's fixed orientation and the spinner.

#include "game/driving/CameraAdapt.h"
#include "game/driving/CameraController.h"
#include "game/driving/CameraDepthController.h"
#include "game/driving/Rotate.h"
#include "game/driving/ShadowCasterController.h"

#include "engine/core/Log.h"
#include "engine/gui/UiSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::Node;
using engine::Vec3;
using game::CameraController;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/CarFixtures", 1, nullptr}};
    Node& cameraNode = world.GetScene().CreateNode("playerCam");
    Node& car = world.GetScene().CreateNode("car_01");
    const Vec3 startPos{-4.93f, 0, -3.61f};
    const Vec3 cameraStart{-4.93f + 12, 14, -3.61f + 12};

    void SetUp() override
    {
        cameraNode.SetPosition(cameraStart);
        cameraNode.SetEulerAngles({40, 225, 0});
        car.SetPosition(startPos);
    }
};

TEST_F(CameraTest, KeepsTheSceneOffsetAcrossRacesAndJumpsToTheCar)
{
    auto& follow = cameraNode.AddComponent<CameraController>();
    EXPECT_EQ(CameraController::ins, &follow);
    EXPECT_FALSE(follow.isShow);

    follow.SetPlayer(car);
    EXPECT_TRUE(follow.init);
    EXPECT_TRUE(follow.isShow);
    ExpectNear(follow.offset, startPos - cameraStart);
    ExpectNear(cameraNode.Position(), cameraStart);

    // A race later the camera stands wherever the last one left it; a new
    // race with the car back at the start puts it exactly where it was.
    car.SetPosition({-80, 2.5f, -95});
    world.Step(0.5f);
    follow.isShow = false;
    const Vec3 left = cameraNode.Position();
    car.SetPosition(startPos);
    world.Step(1.0f / 60);
    ExpectNear(cameraNode.Position(), left);

    follow.SetPlayer(car);
    EXPECT_EQ(cameraNode.Position(), cameraStart);
    ExpectNear(follow.offset, startPos - cameraStart);

    // Another car elsewhere: the camera jumps to it with the same offset.
    Node& other = world.GetScene().CreateNode("car_02");
    other.SetPosition({-30, 0, -40});
    follow.SetPlayer(other);
    ExpectNear(cameraNode.Position(), other.Position() - follow.offset);
}

TEST_F(CameraTest, EasesTowardsTheCarByTenTimesTheFrameTimeAtMostAllTheWay)
{
    struct Case {
        float dt;
        float share;
    } cases[] = {{1.0f / 60, 1.0f / 6}, {0.05f, 0.5f}, {0.1f, 1.0f}, {0.4f, 1.0f}, {0.0f, 0.0f}};
    auto& follow = cameraNode.AddComponent<CameraController>();
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt));
        car.SetPosition(startPos);
        follow.SetPlayer(car);
        const Vec3 from = cameraNode.Position();
        const engine::Quat rotation = cameraNode.Rotation();
        car.SetPosition(startPos + Vec3{-10, 2.5f, -20});
        const Vec3 target = car.Position() - follow.offset;
        world.Step(c.dt);
        ExpectNear(cameraNode.Position(), from + (target - from) * c.share);
        // The camera never turns.
        const engine::Quat now = cameraNode.Rotation();
        EXPECT_FLOAT_EQ(now.x, rotation.x);
        EXPECT_FLOAT_EQ(now.w, rotation.w);
    }

    // Closed: it stays put however the car moves.
    follow.Close();
    const Vec3 stay = cameraNode.Position();
    car.SetPosition({-100, 0, -100});
    world.Step(0.2f);
    EXPECT_EQ(cameraNode.Position(), stay);
}

// A nitro kick is laid over the follow and never feeds into it: a camera
// kicked on the way follows the car to exactly where an unkicked one does,
// its lens back at its own size, and while the kick runs it pulls back and
// shudders without ever turning.
TEST_F(CameraTest, AKickMovesOnlyTheViewAndSettlesWhereTheFollowWouldBe)
{
    auto& cam = cameraNode.AddComponent<engine::Camera>();
    cam.orthographicSize = 12.2f;
    auto& follow = cameraNode.AddComponent<CameraController>();
    // The same follow without a kick, worked out here: the rule alone.
    follow.SetPlayer(car);
    Vec3 model = cameraNode.Position();
    const engine::Quat rotation = cameraNode.Rotation();
    const float dt = 1.0f / 60;
    float widest = cam.orthographicSize;
    float furthestShake = 0;
    for (int frame = 0; frame < 90; ++frame) {
        car.SetPosition(startPos + Vec3{0, 0, -0.4f * static_cast<float>(frame)});
        if (frame == 10 || frame == 25) follow.Kick();
        world.Step(dt);
        model = engine::Lerp(model, car.Position() - follow.offset, dt * 10);
        widest = std::max(widest, cam.orthographicSize);
        furthestShake = std::max(furthestShake, engine::Distance(cameraNode.Position(), model));
        ExpectNear(follow.FollowPosition(), model, 1e-3f);
        const engine::Quat now = cameraNode.Rotation();
        EXPECT_FLOAT_EQ(now.x, rotation.x);
        EXPECT_FLOAT_EQ(now.y, rotation.y);
        EXPECT_FLOAT_EQ(now.w, rotation.w);
    }
    EXPECT_FALSE(follow.Kicking());
    EXPECT_EQ(cam.orthographicSize, 12.2f) << "the lens is given back exactly";
    ExpectNear(cameraNode.Position(), model, 1e-3f);
    EXPECT_GT(widest, 12.2f * (1 + CameraController::kKickZoom * 0.9f));
    EXPECT_LE(widest, 12.2f * (1 + CameraController::kKickZoom) + 1e-4f);
    EXPECT_GT(furthestShake, 0.05f);
    EXPECT_LE(furthestShake, CameraController::kKickShake + 1e-3f);

    // A race torn down mid-kick, or a new one started, leaves no trace of it.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "a new race" : "follow stopped");
        follow.SetPlayer(car);
        follow.Kick();
        world.Step(dt);
        world.Step(dt);
        ASSERT_TRUE(follow.Kicking());
        if (restart) {
            car.SetPosition(startPos);
            follow.SetPlayer(car);
            EXPECT_EQ(cameraNode.Position(), car.Position() - follow.offset);
        } else {
            follow.isShow = false;
            const Vec3 followed = follow.FollowPosition();
            world.Step(dt);
            EXPECT_EQ(cameraNode.Position(), followed);
        }
        EXPECT_FALSE(follow.Kicking());
        EXPECT_EQ(cam.orthographicSize, 12.2f);
    }
}

TEST_F(CameraTest, AdaptKeepsTheDesignWidthVisibleOnAnyScreen)
{
    struct Case {
        int width, height;
        float size;
    } cases[] = {{640, 1136, 10.0f}, {1080, 2340, 12.2066f}, {1080, 1920, 10.0156f}, {1536, 2048, 7.5117f}};
    auto& ui = engine::UiSystem::Install(world);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ui.SetScreenSize(c.width, c.height);
        Node& node = world.GetScene().CreateNode("Camera");
        auto& cam = node.AddComponent<engine::Camera>();
        cam.projection = engine::Projection::Orthographic;
        cam.orthographicSize = 10;
        engine::log::Capture log;
        node.AddComponent<game::CameraAdapt>();
        EXPECT_NEAR(cam.orthographicSize, c.size, 1e-3f);
        ASSERT_EQ(log.Lines().size(), 2u);
        EXPECT_EQ(log.Lines()[0], "aa:10");
        EXPECT_EQ(log.Lines()[1].rfind("bb:", 0), 0u) << log.Lines()[1];
        EXPECT_NEAR(std::stof(log.Lines()[1].substr(3)), c.size, 1e-3f);
    }
}

TEST_F(CameraTest, AdaptWithoutACameraSaysWhichNode)
{
    Node& node = world.GetScene().CreateNode("NoCamera");
    try {
        node.AddComponent<game::CameraAdapt>();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("CameraAdapt::Awake(): node \"NoCamera\""), std::string::npos) << e.what();
    }
}

TEST_F(CameraTest, DepthPictureFollowsEnableAndIsOffWheneverTheSwitchGoes)
{
    auto& cam = cameraNode.AddComponent<engine::Camera>();
    auto& depth = cameraNode.AddComponent<game::CameraDepthController>();
    world.Step(1.0f / 60);
    EXPECT_EQ(depth.cam, &cam);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::None);

    depth.Enable = true;
    world.Step(1.0f / 60);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::Depth);

    depth.SetEnabled(false);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::None);
    depth.SetEnabled(true);
    world.Step(1.0f / 60);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::Depth);

    cameraNode.SetActive(false);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::None);
}

TEST_F(CameraTest, DepthSwitchFindsACameraAddedAfterItsStart)
{
    Node& node = world.GetScene().CreateNode("Late");
    auto& depth = node.AddComponent<game::CameraDepthController>();
    depth.Enable = true;
    world.Step(1.0f / 60);
    EXPECT_EQ(depth.cam, nullptr);
    auto& cam = node.AddComponent<engine::Camera>();
    world.Step(1.0f / 60);
    EXPECT_EQ(depth.cam, &cam);
    EXPECT_EQ(cam.depthTextureMode, engine::DepthTextureMode::Depth);
}

TEST_F(CameraTest, ShadowCasterKeepsItsWorldRotationUnderATurningCar)
{
    Node* caster = car.CreateChild("CharacterShadowCaster");
    auto& keep = caster->AddComponent<game::ShadowCasterController>();
    keep.rotp = engine::Quat::Euler(50, 330, 0);
    for (Vec3 carAngles : {Vec3{0, 180, 0}, Vec3{0, 270, 0}, Vec3{12, 250, -8}}) {
        car.SetEulerAngles(carAngles);
        world.Step(1.0f / 60);
        const engine::Quat q = caster->Rotation();
        const Vec3 f = q * Vec3::Forward();
        ExpectNear(f, keep.rotp * Vec3::Forward());
        ExpectNear(q * Vec3::Up(), keep.rotp * Vec3::Up());
    }
}

// On a ramp the car is pitched to the slope, and its shadow disc lies on
// that slope with it (its face at the car's up), while the caster itself
// keeps its world rotation; on level ground the disc is level.
TEST_F(CameraTest, TheShadowDiscLiesOnTheSlopeTheCarStandsOn)
{
    Node* caster = car.CreateChild("CharacterShadowCaster");
    caster->AddComponent<game::ShadowCasterController>();
    Node* blob = caster->CreateChild("blob");
    for (Vec3 carAngles : {Vec3{0, 180, 0}, Vec3{-14, 180, 0}, Vec3{-14, 270, 0}, Vec3{14, 270, 0}, Vec3{0, 270, 0}}) {
        SCOPED_TRACE("pitch " + std::to_string(carAngles.x) + ", yaw " + std::to_string(carAngles.y));
        car.SetEulerAngles(carAngles);
        world.Step(1.0f / 60);
        ExpectNear(blob->Rotation() * Vec3::Up(), car.Rotation() * Vec3::Up());
        ExpectNear(caster->Rotation() * Vec3::Up(), Vec3::Up());
        ExpectNear(caster->Rotation() * Vec3::Forward(), Vec3::Forward());
    }
}

TEST_F(CameraTest, RotateSpinsAHundredDegreesASecondFromWhereItStood)
{
    Node& spinner = world.GetScene().CreateNode("Gift");
    spinner.SetEulerAngles({0, 30, 0});
    auto& rotate = spinner.AddComponent<game::Rotate>();
    world.Step(0.25f);
    EXPECT_NEAR(rotate.angle.y, 55, 1e-3f);
    world.Step(0.25f);
    EXPECT_NEAR(spinner.EulerAngles().y, 80, 1e-3f);
    // Past a whole turn it carries on, not back.
    world.Step(3.0f);
    EXPECT_NEAR(spinner.EulerAngles().y, 20, 1e-2f);
    // Paused: no turn.
    world.Time().SetTimeScale(0);
    world.Step(1.0f);
    EXPECT_NEAR(spinner.EulerAngles().y, 20, 1e-2f);
}

} // namespace
