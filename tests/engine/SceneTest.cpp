/*
 * Drives scenes by hand, through Update or EndFrame, and checks the callbacks, lookups, transforms
 * and lists that result. Recorder components append "tag:Callback" strings to a vector owned by
 * the test, so comparing that one vector checks both which callbacks ran and in what order. The
 * vector is declared before the scene, because the components hold a bare pointer to it and locals
 * are destroyed in reverse order. Without an AwakeBatch, Awake and OnEnable run as soon as a
 * component joins an active node, while Start and Update wait for a frame.
 */
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Recorder : Component {
    std::vector<std::string>* log;
    std::string tag;
    Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    void Awake() override { log->push_back(tag + ":Awake"); }
    void OnEnable() override { log->push_back(tag + ":OnEnable"); }
    void Start() override { log->push_back(tag + ":Start"); }
    void Update(float) override { log->push_back(tag + ":Update"); }
    void OnDisable() override { log->push_back(tag + ":OnDisable"); }
    void OnDestroy() override { log->push_back(tag + ":OnDestroy"); }
};

} // namespace

TEST(Scene, LifeCycleRunsInOrderAndFollowsActivation)
{
    std::vector<std::string> log;
    Scene scene;
    Node& a = scene.CreateNode("a");
    a.AddComponent<Recorder>(&log, "a");
    scene.Update(0.016f);
    a.SetActive(false);
    // The node is inactive, so this frame adds nothing to the log.
    scene.Update(0.016f);
    a.SetActive(true);
    // Destroyed before the frame runs, so the log shows no second a:Update. The later OnEnable
    // brings no second a:Start either, as a component starts once.
    scene.Destroy(a);
    scene.Update(0.016f);
    const std::vector<std::string> want{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:OnDisable", "a:OnEnable", "a:OnDisable", "a:OnDestroy"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(scene.RootCount(), 0u);
}

// The frame walks only live components with an Update of their own: the
// order must stay the attach order however often they are switched, Start
// must still come first, and one enabled mid-frame joins the next frame.
TEST(Scene, FrameStepsKeepAttachOrderAcrossSwitchingAndStartComesFirst)
{
    // Has no Update, so it shows that Start still reaches a component the frame walk leaves out.
    struct StartOnly : Component {
        std::vector<std::string>* log;
        explicit StartOnly(std::vector<std::string>* l) : log(l) {}
        void Start() override { log->push_back("idle:Start"); }
    };
    struct Enabler : Component {
        Component* target = nullptr;
        void Update(float) override
        {
            if (target) target->SetEnabled(true);
            // Cleared so that the switch happens in one frame only.
            target = nullptr;
        }
    };
    std::vector<std::string> log;
    Scene scene;
    Node& n = scene.CreateNode("n");
    Recorder& first = n.AddComponent<Recorder>(&log, "first");
    n.AddComponent<StartOnly>(&log);
    Enabler& enabler = n.AddComponent<Enabler>();
    Recorder& last = n.AddComponent<Recorder>(&log, "last");
    // Switched off before it ever started, and on again before the frame.
    last.SetEnabled(false);
    // The off and on add OnDisable and OnEnable but must not queue Start twice: "last:Start"
    // appears once below.
    last.SetEnabled(true);
    // Switched off before its first frame, so its Start is held back until the frame after it is
    // enabled again.
    first.SetEnabled(false);
    scene.Update(0.016f);
    scene.Update(0.016f);
    // Enabled long after last, yet the next frame must update it before last, because it was
    // attached first.
    first.SetEnabled(true);
    scene.Update(0.016f);
    last.SetEnabled(false);
    // last sits behind enabler in attach order, so a walk that picked up changes as it went would
    // still update it in this same frame.
    enabler.target = &last;
    scene.Update(0.016f);
    scene.Update(0.016f);

    // The first row is the setup; each later row is one of the five frames, together with the
    // switching done just before it.
    const std::vector<std::string> want{
        "first:Awake", "first:OnEnable", "last:Awake", "last:OnEnable", "last:OnDisable", "last:OnEnable", "first:OnDisable",
        "idle:Start", "last:Start", "last:Update", //
        "last:Update",                             //
        "first:OnEnable", "first:Start", "first:Update", "last:Update",
        "last:OnDisable", "first:Update", "last:OnEnable", // enabled during the frame: from the next one
        "first:Update", "last:Update"};
    EXPECT_EQ(log, want);
}

TEST(Scene, AwakeBatchWakesWholeTreeBeforeAnyStart)
{
    std::vector<std::string> log;
    Scene scene;
    {
        // Awake and OnEnable are held while the batch lives and delivered when it is destroyed at
        // the closing brace, so the log is still empty inside the block.
        Scene::AwakeBatch batch(scene);
        Node& root = scene.CreateNode("root");
        root.AddComponent<Recorder>(&log, "root");
        root.CreateChild("child")->AddComponent<Recorder>(&log, "child");
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable"}));
}

// A throwing Awake used to escape the batch's destructor and end the process.
TEST(Scene, AwakeBatchWakesTheRestWhenOneAwakeThrowsThenReportsIt)
{
    struct Failing : Component {
        void Awake() override { throw std::runtime_error("broken"); }
    };
    std::vector<std::string> log;
    Scene scene;
    // Failing is attached ahead of the Recorder, so the "after" entries prove that waking went on
    // past the exception. It reaches the caller as the batch ends with the lambda.
    auto fill = [&] {
        Scene::AwakeBatch batch(scene);
        Node& root = scene.CreateNode("root");
        root.AddComponent<Failing>();
        root.AddComponent<Recorder>(&log, "after");
    };
    EXPECT_THROW(fill(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"after:Awake", "after:OnEnable"}));

    // Ending by unwinding: the exception in flight wins, the failure is logged.
    engine::log::Capture capture;
    try {
        // This batch is destroyed while the logic_error is unwinding. A second exception leaving
        // its destructor then would call std::terminate, so the failure can only be logged.
        Scene::AwakeBatch batch(scene);
        scene.CreateNode("other").AddComponent<Failing>();
        throw std::logic_error("first");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(capture.Contains("broken"));
}

TEST(Scene, InactiveParentHoldsAwakeUntilActivated)
{
    std::vector<std::string> log;
    Scene scene;
    Node& root = scene.CreateNode("root");
    root.SetActive(false);
    Node* child = root.CreateChild("child");
    child->AddComponent<Recorder>(&log, "c");
    EXPECT_TRUE(log.empty());
    // The child's own flag stays true; only the flag combined with its ancestors' is false, and
    // that one decides whether Awake runs.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
    root.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
}

TEST(Scene, FindBySiblingOrderAndPath)
{
    Scene scene;
    Node& root = scene.CreateNode("root");
    Node* first = root.CreateChild("item");
    Node* second = root.CreateChild("item");
    second->CreateChild("label");
    EXPECT_EQ(root.Find("item"), first);
    // Both children are called "item" and Find takes the first in sibling order, so moving second
    // to the front changes the result. Only second has a "label", which the path lookups below
    // rely on.
    second->SetAsFirstSibling();
    EXPECT_EQ(root.Find("item"), second);
    EXPECT_EQ(root.Find("item/label"), second->Child(0));
    EXPECT_EQ(scene.Find("root/item/label"), second->Child(0));
    // Names must match whole; a prefix is not enough.
    EXPECT_EQ(root.Find("ite"), nullptr);
    EXPECT_EQ(root.FindDeep("label"), second->Child(0));
    first->SetAsLastSibling();
    EXPECT_EQ(root.Child(1), first);
}

TEST(Scene, DestroyIsDeferredToFrameEnd)
{
    Scene scene;
    Node& root = scene.CreateNode("root");
    Node* child = root.CreateChild("child");
    scene.Destroy(*child);
    EXPECT_EQ(root.ChildCount(), 1u);
    // The mark is set at once, though the node stays among its parent's children until EndFrame.
    EXPECT_TRUE(child->IsDestroyed());
    scene.EndFrame();
    EXPECT_EQ(root.ChildCount(), 0u);
}

TEST(Scene, ReparentingKeepsWorldPoseOnRequest)
{
    Scene scene;
    Node& a = scene.CreateNode("a");
    a.SetLocalPosition({10, 0, 0});
    a.SetLocalEulerAngles({0, 90, 0});
    Node& b = scene.CreateNode("b");
    b.SetLocalPosition({0, 0, 5});
    // Keeping the world pose means rewriting the local one: under a, at x 10 with yaw 90, b needs
    // local (-5, 0, -10) to stay at (0, 0, 5). Had its local position been kept, it would have
    // landed at (15, 0, 0).
    b.SetParent(&a, true);
    const Vec3 p = b.Position();
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    // b is now a child of a, so this would close a loop in the tree.
    EXPECT_THROW(a.SetParent(&b), std::logic_error);
}

TEST(Math, EulerOrderIsZThenXThenY)
{
    // Yaw 90 turns forward to +X; pitch 90 turns it down.
    const Vec3 f1 = Quat::Euler(0, 90, 0) * Vec3::Forward();
    EXPECT_NEAR(f1.x, 1, 1e-5);
    const Vec3 f2 = Quat::Euler(90, 0, 0) * Vec3::Forward();
    EXPECT_NEAR(f2.y, -1, 1e-5);
    // Roll first, then pitch, then yaw: +X after z=90 is +Y, after x=90 stays +Y... then yaw keeps it.
    const Vec3 r = Quat::Euler(0, 90, 90) * Vec3::Right();
    // With yaw applied first, +X would turn to -Z, which the roll leaves alone, and y would be 0.
    EXPECT_NEAR(r.y, 1, 1e-5);
    for (const Vec3 e : {Vec3{10, 20, 30}, Vec3{350, 185, 5}, Vec3{45, 270, 0}}) {
        // The angles may come back as a different triple for the same rotation, as pitch 350 and
        // -10 are, so the test compares where a vector ends up and not the angles.
        const Vec3 back = Quat::Euler(e).EulerAngles();
        const Vec3 v = Quat::Euler(back) * Vec3{0.3f, 0.5f, 0.8f};
        const Vec3 w = Quat::Euler(e) * Vec3{0.3f, 0.5f, 0.8f};
        EXPECT_NEAR(v.x, w.x, 1e-4);
        EXPECT_NEAR(v.y, w.y, 1e-4);
        EXPECT_NEAR(v.z, w.z, 1e-4);
    }
}

TEST(Scene, ChangeLogHoldsWatchedNodesOnceUntilClearedOrDestroyed)
{
    Scene scene;
    Node& parent = scene.CreateNode("parent");
    Node& watched = *parent.CreateChild("watched");
    Node& other = *parent.CreateChild("other");
    watched.SetWatched(true);
    other.SetPosition({1, 0, 0});
    parent.SetPosition({0, 5, 0}); // an ancestor's change is not the node's own
    EXPECT_TRUE(scene.ChangeLog().empty());

    watched.SetLocalPosition({1, 2, 3});
    watched.SetLayer(3);
    watched.SetEulerAngles({0, 90, 0});
    // Three changes to the same node leave a single entry.
    EXPECT_EQ(scene.ChangeLog(), std::vector<Node*>{&watched});
    scene.ClearChangeLog();
    // A new parent counts as a change, and clearing the log lets the node enter it again.
    watched.SetParent(&other);
    EXPECT_EQ(scene.ChangeLog(), std::vector<Node*>{&watched});

    // The log still holds watched here. It stores bare pointers, so an entry left after EndFrame
    // would point at a node that is gone.
    scene.Destroy(watched);
    scene.EndFrame();
    EXPECT_TRUE(scene.ChangeLog().empty());
}

namespace {

struct Tagged : Component {
    static constexpr unsigned char kFamily = 3;
    Tagged() : Component(kFamily) {}
};

} // namespace

TEST(Scene, AFamilyGroupHoldsItsLiveComponentsInAttachOrderThroughEveryChange)
{
    std::vector<std::string> log; // outlives the scene, which logs into it as it goes
    Scene scene;
    Node& parent = scene.CreateNode("parent");
    // a and c share a parent while b is a root, so walking the tree would give ta, tc, tb, which
    // cannot be mistaken for the attach order ta, tb, tc.
    Node& a = scene.CreateNode("a", &parent);
    Node& b = scene.CreateNode("b");
    Node& c = scene.CreateNode("c", &parent);
    Tagged& ta = a.AddComponent<Tagged>();
    Tagged& tb = b.AddComponent<Tagged>();
    Tagged& tc = c.AddComponent<Tagged>();
    b.AddComponent<Recorder>(&log, "untagged"); // family 0: in no group
    auto group = [&] {
        std::vector<const Component*> out(scene.Group(Tagged::kFamily).begin(), scene.Group(Tagged::kFamily).end());
        return out;
    };
    using List = std::vector<const Component*>;
    EXPECT_EQ(group(), (List{&ta, &tb, &tc}));
    EXPECT_TRUE(scene.Group(0).empty());

    tb.SetEnabled(false);
    EXPECT_EQ(group(), (List{&ta, &tc}));
    parent.SetActive(false); // both children leave with their parent
    EXPECT_EQ(group(), (List{}));
    // tb returns while the group is empty and the other two follow with their parent, so plain
    // appending would put tb first.
    tb.SetEnabled(true);
    parent.SetActive(true); // back in attach order, whatever order they came back in
    EXPECT_EQ(group(), (List{&ta, &tb, &tc}));

    scene.Destroy(a);
    EXPECT_EQ(group(), (List{&ta, &tb, &tc})) << "a node leaves at the end of the frame";
    scene.EndFrame();
    EXPECT_EQ(group(), (List{&tb, &tc}));
    // Destroys the component alone; its node c stays in the scene.
    scene.Destroy(tc);
    scene.EndFrame();
    EXPECT_EQ(group(), (List{&tb}));
}
