// The garage's turning car model. Most cases run on tests/data/ChooserFixtures:
// a 30-row car table over three small model templates ("Sedan" with a rigid
// body on its root and an inactive part on layer 3, "TRUCK" placed, turned
// and scaled by its template with a rigid body on a child, "Kart"), with the
// stand and its camera built in code. The last case checks the shipped start
// scene's stand against the shipped cars.

#include "support/GameFixture.h"
#include "support/StartSceneGame.h"

#include "game/app/GameApp.h"
#include "game/app/ScreenTypes.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarModelMgr.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Math.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Vec3;
using game::CarModelMgr;

constexpr int kModelLayer = 8;

// The game's services on a resource root.
void InstallServices(engine::World& world, const std::filesystem::path& cloudDir)
{
    game::GameServices services;
    services.headless = true;
    services.store = std::make_unique<engine::MemoryKeyValueStore>();
    services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir}, world.MainQueue());
    services.advertisingId = std::make_unique<engine::FixedAdvertisingId>(game_test::kDefaultAdId);
    game::InstallGameServices(world, std::move(services));
}

void ForEachNode(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) ForEachNode(*node.Child(i), visit);
}

float AngleBetween(Vec3 a, Vec3 b)
{
    const float c = std::clamp(engine::Dot(a.Normalized(), b.Normalized()), -1.0f, 1.0f);
    return std::acos(c) * 180.0f / 3.14159265f;
}

class CarModelMgrTest : public ::testing::Test {
protected:
    game_test::TempDir cloudDir;
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/ChooserFixtures", 1, nullptr}};
    Node* root = nullptr;
    Node* stand = nullptr;
    Node* eye = nullptr;
    CarModelMgr* mgr = nullptr;
    game::UIMgr* uiMgr = nullptr;
    game::PlayerDate* player = nullptr;

    void SetUp() override
    {
        InstallServices(world, cloudDir.Path());
        root = &world.GetScene().CreateNode("StartScene");
        Node* uiNode = root->CreateChild("UIMgr");
        uiMgr = &uiNode->AddComponent<game::UIMgr>();
        game::RegisterScreenTypes(uiNode->AddComponent<game::UIResource>());
        uiMgr->uiRoot = uiNode->CreateChild("UIRoot");
        player = &root->CreateChild("PlayerDate")->AddComponent<game::PlayerDate>();

        Node* model = root->CreateChild("CarModel");
        model->SetPosition({2000, 0, 2000});
        eye = model->CreateChild("camera");
        auto& cam = eye->AddComponent<engine::Camera>();
        cam.cullingMask = engine::Layers::Mask(kModelLayer);
        stand = model->CreateChild("stand");
        mgr = &stand->AddComponent<CarModelMgr>();
        mgr->modelCamera = &cam;
    }

    void Step(int frames = 1, float dt = 1.0f / 60)
    {
        for (int i = 0; i < frames; ++i) world.Step(dt);
    }
    std::vector<Node*> Models() const
    {
        std::vector<Node*> out;
        for (std::size_t i = 0; i < stand->ChildCount(); ++i)
            if (!stand->Child(i)->IsDestroyed()) out.push_back(stand->Child(i));
        return out;
    }
};

TEST_F(CarModelMgrTest, ShowsTheLevelOnTheModelLayerAsTheRaceCar)
{
    struct Case {
        const char* id;
        const char* stored;
        const char* model;
    };
    const Case cases[] = {
        {"0", "1", "Sedan"},  // no car yet: level 1
        {"1", "1", "Sedan"},
        {"5", "5", "TRUCK"},
        {"30", "30", "Kart"},
    };
    EXPECT_EQ(CarModelMgr::ins, mgr);
    for (const Case& c : cases) {
        mgr->SetCarModel(c.id);
        Step();
        EXPECT_EQ(player->CarModelId(), c.stored) << c.id;
        ASSERT_NE(mgr->car, nullptr) << c.id;
        EXPECT_EQ(mgr->car->Name(), c.model) << c.id;
        EXPECT_EQ(mgr->car->Parent(), stand) << c.id;
        EXPECT_EQ(Models(), (std::vector<Node*>{mgr->car.Get()})) << "only the model shown stays on the stand";
        // Every node, the inactive ones and those with a layer of their own
        // included, is drawn by the stand's camera only.
        int nodes = 0;
        ForEachNode(*mgr->car, [&](Node& n) {
            ++nodes;
            EXPECT_EQ(n.Layer(), kModelLayer) << c.id << " " << n.Name();
        });
        EXPECT_GE(nodes, 2) << c.id;
        std::vector<engine::RigidBody*> bodies;
        mgr->car->GetComponentsInChildren(bodies, true);
        EXPECT_TRUE(bodies.empty()) << c.id << ": the garage model is not simulated";
    }
}

TEST_F(CarModelMgrTest, TheModelKeepsItsTemplatePlacementAndDoesNotFall)
{
    mgr->isRotate = false;
    mgr->SetCarModel("2");
    Node* truck = mgr->car.Get();
    ASSERT_NE(truck, nullptr);
    // The body on the cab leaves the physics world before any step: nothing
    // falls, whatever the frames in between.
    Step(30);
    EXPECT_EQ(truck->LocalPosition(), (Vec3{0, 0.25f, -0.5f}));
    EXPECT_EQ(truck->LocalScale(), (Vec3{1.2f, 1.2f, 1.2f}));
    EXPECT_LT(AngleBetween(truck->Forward(), Vec3::Right()), 0.01f) << "turned 90 degrees by its template";
    EXPECT_EQ(truck->Find("cab")->LocalPosition(), Vec3::Zero()) << "its cab had the rigid body";
}

TEST_F(CarModelMgrTest, ANewChoiceReplacesTheModelShown)
{
    mgr->SetCarModel("1");
    Node* first = mgr->car.Get();
    Step();
    mgr->SetCarModel("3");
    EXPECT_FALSE(first->ActiveSelf()) << "hidden at once";
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(mgr->car->Name(), "Kart");
    Step();
    EXPECT_EQ(Models(), (std::vector<Node*>{mgr->car.Get()}));
    EXPECT_EQ(stand->ChildCount(), 1u) << "the old model is gone after the frame";

    // A level the table lacks: the old model is gone, the choice stored, and
    // the load fails naming the row.
    try {
        mgr->SetCarModel("31");
        FAIL() << "level 31 was shown";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("31"), std::string::npos) << e.what();
    }
    EXPECT_EQ(mgr->car, nullptr);
}

TEST_F(CarModelMgrTest, TheStandTurnsAboutItsOwnUpAxisOnlyWhileAllowed)
{
    EXPECT_TRUE(mgr->isRotate) << "set when the stand first became active";
    EXPECT_TRUE(mgr->IsRotate());
    EXPECT_FLOAT_EQ(mgr->rotateSpeed, 10);
    // A tilted stand keeps its tilt: only the turn about its up axis grows.
    stand->SetLocalEulerAngles({20, 0, 0});
    const Vec3 up = stand->Up();
    const Vec3 forward = stand->Forward();
    mgr->SetCarModel("1");

    Step(90, 0.05f);  // 4.5 s at 10 degrees per second
    EXPECT_LT(AngleBetween(stand->Up(), up), 0.01f);
    EXPECT_NEAR(AngleBetween(stand->Forward(), forward), 45, 0.05f);
    EXPECT_LT(AngleBetween(mgr->car->Up(), up), 0.01f) << "the model turns with its stand";

    // A race stops it where it is; the stand takes its speed from the scene.
    mgr->SetIsRotate(false);
    const Vec3 still = stand->Forward();
    Step(60);
    EXPECT_EQ(stand->Forward(), still);
    mgr->isRotate = true;
    mgr->rotateSpeed = 90;
    Step(20, 0.05f);
    EXPECT_NEAR(AngleBetween(stand->Forward(), forward), 135, 0.05f);
}

TEST_F(CarModelMgrTest, TheCameraWorksOnlyWhileTheGarageIsOpen)
{
    // A garage screen made the way the screen manager makes one.
    Node* garageNode = uiMgr->uiRoot->CreateChild("MainUI");
    auto& garage = garageNode->AddComponent<game_test::CountingScreen>(game::UIType::MainUI, game::UILayer::Main);
    garage._init();
    garageNode->SetActive(false);
    uiMgr->uiDic[game::UIType::MainUI] = garageNode;

    Step();
    EXPECT_FALSE(eye->ActiveSelf()) << "no garage: nothing to draw for";
    uiMgr->OpenUI(game::UIType::MainUI);
    Step();
    EXPECT_TRUE(eye->ActiveSelf());
    uiMgr->CloseUI(game::UIType::MainUI);
    Step();
    EXPECT_FALSE(eye->ActiveSelf());
    EXPECT_EQ(mgr->ModelPicture(), nullptr) << "this camera draws to the screen";
}

// The shipped start scene: the stand's camera draws only the model layer,
// into a picture, and every shipped car fits that picture at every angle of
// its turn.
TEST(CarModelStand, TheStartSceneStandFramesEveryCarAsItTurns)
{
    game_test::StartSceneDef def;
    def.systemClock = true;
    def.services.adId = game_test::kDefaultAdId;
    game_test::StartSceneGame game(std::move(def));
    engine::World& world = game.World();

    CarModelMgr* mgr = CarModelMgr::ins;
    ASSERT_NE(mgr, nullptr);
    ASSERT_NE(mgr->modelCamera, nullptr);
    const engine::Camera& cam = *mgr->modelCamera;
    EXPECT_EQ(cam.cullingMask, engine::Layers::Mask(kModelLayer));
    const engine::Image* picture = mgr->ModelPicture();
    ASSERT_NE(picture, nullptr);
    ASSERT_GT(picture->height, 0);
    EXPECT_EQ(cam.backgroundColor.a, 0) << "the garage shows through around the car";
    EXPECT_FALSE(mgr->modelCamera->GetNode().IsChildOf(mgr->GetNode())) << "the camera must not turn with the car";
    const float aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);

    Node& stand = mgr->GetNode();
    const engine::Quat start = stand.LocalRotation();
    for (int level = 1; level <= 30; ++level) {
        mgr->SetCarModel(std::to_string(level));
        world.GetScene().EndFrame();
        std::vector<engine::MeshRenderer*> meshes;
        mgr->car->GetComponentsInChildren(meshes, true);
        ASSERT_FALSE(meshes.empty()) << level;
        for (int step = 0; step < 8; ++step) {
            stand.SetLocalRotation(start * engine::Quat::AngleAxis(45.0f * step, Vec3::Up()));
            for (const engine::MeshRenderer* mesh : meshes) {
                const engine::Mat4 toWorld = mesh->GetNode().LocalToWorld();
                for (const Vec3& p : mesh->mesh->positions) {
                    const Vec3 v = cam.WorldToViewportPoint(toWorld.TransformPoint(p), aspect);
                    ASSERT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > cam.nearClip)
                        << "car " << level << " at " << 45 * step << " degrees leaves the picture: " << v.x << ", " << v.y;
                }
            }
        }
    }
}

} // namespace
