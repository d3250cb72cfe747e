// Copies of template instances (TemplateStore::InstantiateCopy), over the
// templates in tests/data/LoopListFixtures/Prefab/Copy.

#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using engine::Node;
using engine::TemplateStore;
using engine::Vec3;

// Remembers its node reference and whether it was set by the time it woke.
struct Marker : engine::Component {
    Node* target = nullptr;
    bool targetAtAwake = false;
    void Awake() override { targetAtAwake = target != nullptr; }
};

struct TemplateCopyTest : ::testing::Test {
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/LoopListFixtures", 0, nullptr}};
    TemplateStore& store = world.SetService(std::make_unique<TemplateStore>(world));
    Node& holder = world.GetScene().CreateNode("holder");

    void SetUp() override
    {
        store.Registry().Register<Marker>("Marker", [](Marker& m, engine::ComponentEntry& e) {
            e.NodeRef("target", [&m](Node& n) { m.target = &n; });
        });
    }
};

TEST_F(TemplateCopyTest, ANestedTemplateIsBuiltAgainWithTheOriginalsRootPlacement)
{
    Node& screen = store.Instantiate("Prefab/Copy/Holder", &holder);
    Node& slot = *screen.Find("slot");
    // Changed since it was built: the root's placement is copied, its
    // contents come from the template.
    slot.SetLocalPosition({7, 8, 9});
    slot.SetLocalScale({2, 2, 2});
    slot.SetLayer(6);
    slot.Find("inner")->SetName("renamed");
    slot.CreateChild("extra");

    Node& copy = store.InstantiateCopy(slot, &holder);
    EXPECT_EQ(copy.Name(), "slot(Clone)");
    EXPECT_EQ(copy.Parent(), &holder);
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_EQ(copy.Layer(), 6);
    EXPECT_EQ(copy.LocalPosition(), (Vec3{7, 8, 9}));
    EXPECT_EQ(copy.LocalScale(), (Vec3{2, 2, 2}));
    ASSERT_EQ(copy.ChildCount(), 1u);
    Node* inner = copy.Find("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->LocalPosition(), (Vec3{0, 5, 0}));
    EXPECT_EQ(inner->Layer(), 6) << "a node without a layer takes its parent's";

    // Its references point into the copy and are set before it wakes.
    copy.SetActive(true);
    auto* marker = copy.GetComponent<Marker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->target, inner);
    EXPECT_TRUE(marker->targetAtAwake);

    // A copy can be copied again, and so can a whole instance.
    EXPECT_TRUE(TemplateStore::CanInstantiateCopy(copy));
    Node& again = store.InstantiateCopy(screen, nullptr);
    EXPECT_EQ(again.Name(), "Holder(Clone)(Clone)");
    ASSERT_NE(again.Find("slot"), nullptr);
    EXPECT_EQ(again.Find("slot")->LocalPosition(), (Vec3{1, 2, 3}));
    EXPECT_NE(again.Find("plain"), nullptr);
}

TEST_F(TemplateCopyTest, OnlyRootsOfTemplateInstancesCanBeCopied)
{
    Node& screen = store.Instantiate("Prefab/Copy/Holder", &holder);
    Node* plain = screen.Find("plain");
    Node* inner = screen.Find("slot/inner");
    for (Node* node : {plain, inner, &holder}) {
        EXPECT_FALSE(TemplateStore::CanInstantiateCopy(*node)) << node->Name();
        EXPECT_THROW(store.InstantiateCopy(*node, &holder), std::logic_error) << node->Name();
    }
    EXPECT_EQ(holder.ChildCount(), 1u) << "nothing was left behind";
}

} // namespace
