// Node handles against a model of which nodes exist: a handle reads its node
// until the end of the frame that destroys it, then "no object", also after
// its slot has been given to a newer node.

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::NodeHandle;
using engine::Scene;

TEST(NodeHandle, ReadsItsNodeUntilTheFrameThatDestroysItEnds)
{
    Scene scene;
    Node& parent = scene.CreateNode("parent");
    Node& child = *parent.CreateChild("child");
    const NodeHandle p = parent;
    const NodeHandle c = &child;
    const NodeHandle empty;
    EXPECT_EQ(p.Get(), &parent);
    EXPECT_EQ(c, &child);
    EXPECT_EQ(c, child.Handle());
    EXPECT_FALSE(empty);
    EXPECT_EQ(NodeHandle(nullptr), empty);

    scene.Destroy(parent);
    EXPECT_EQ(c.Get(), &child) << "destroying is deferred; the node is still there this frame";
    scene.EndFrame();
    EXPECT_FALSE(p);
    EXPECT_EQ(c.Get(), nullptr) << "a child goes with its parent";
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(p, c) << "two freed nodes stay two handles";
    EXPECT_THROW(static_cast<void>(c->Name()), std::logic_error);
    EXPECT_THROW(static_cast<void>(*empty), std::logic_error);
    EXPECT_EQ(scene.NodeCount(), 0u);

    // The freed slots go to new nodes; the old handles never find them.
    Node& next = scene.CreateNode("next");
    Node& again = scene.CreateNode("again");
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_EQ(NodeHandle(next).Get(), &next);
    EXPECT_EQ(NodeHandle(again).Get(), &again);
}

TEST(NodeHandle, AComponentFreedWithItsNodeFindsTheNodeGone)
{
    // What a component's destructor sees of its own node through a handle.
    struct Probe : engine::Component {
        NodeHandle self;
        bool* sawGone = nullptr;
        void Awake() override { self = GetNode(); }
        ~Probe() override { *sawGone = !self; }
    };
    bool sawGone = false;
    Scene scene;
    Node& node = scene.CreateNode("n");
    node.AddComponent<Probe>().sawGone = &sawGone;
    scene.Destroy(node);
    scene.EndFrame();
    EXPECT_TRUE(sawGone) << "a node being freed must not be reachable from what it frees";
}

// Random creation and destruction (of whole subtrees, at random frame ends)
// against a list of what exists, kept by this test.
TEST(NodeHandle, EveryHandleMatchesAModelOfTheLiveNodesThroughChurn)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Scene scene;
        struct Known {
            NodeHandle handle;
            Node* node;
            bool alive;
            int parent; // index into known, or -1
        };
        std::vector<Known> known;
        std::vector<int> doomed;
        const auto descends = [&](int i, int ancestor) {
            for (int p = i; p >= 0; p = known[static_cast<std::size_t>(p)].parent)
                if (p == ancestor) return true;
            return false;
        };
        for (int step = 0; step < 400; ++step) {
            const unsigned op = rng() % 10;
            std::vector<int> live;
            for (std::size_t i = 0; i < known.size(); ++i)
                if (known[i].alive) live.push_back(static_cast<int>(i));
            if (op < 5 || live.empty()) {
                int parent = -1;
                if (!live.empty() && rng() % 2) parent = live[rng() % live.size()];
                Node* under = parent >= 0 ? known[static_cast<std::size_t>(parent)].node : nullptr;
                if (under && under->IsDestroyed()) continue;
                Node& n = scene.CreateNode("n" + std::to_string(step), under);
                known.push_back({n, &n, true, parent});
            } else if (op < 8) {
                const int victim = live[rng() % live.size()];
                scene.Destroy(*known[static_cast<std::size_t>(victim)].node);
                doomed.push_back(victim);
            } else {
                scene.EndFrame();
                for (int victim : doomed)
                    for (std::size_t i = 0; i < known.size(); ++i)
                        if (descends(static_cast<int>(i), victim)) known[i].alive = false;
                doomed.clear();
            }
            std::size_t alive = 0;
            for (const Known& k : known) {
                ASSERT_EQ(k.handle.Get(), k.alive ? k.node : nullptr);
                alive += k.alive ? 1 : 0;
            }
            ASSERT_EQ(scene.NodeCount(), alive);
        }
    }
}

} // namespace
