/*
 * Loads JSON templates through a TemplateStore, builds node trees from them and checks the result,
 * the life cycle order and the error texts. Probe components are filled by the callback given to
 * the registry, then write their own events to a shared log, so a test compares that log with the
 * expected order. Component types have to be registered before a template that uses them is
 * loaded. Some tests read fixtures under the test data directory, others write small templates to
 * a temporary directory, where the file name and the root node's name must agree.
 */
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

enum class Mode { Slow, Fast };

// Records its life cycle and what it saw of the instance when it woke.
struct Probe : Component {
    // Stays null for a Probe whose register callback does not set it, as in the property reader
    // test; Note then records nothing.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    float speed = 1;
    int count = 0;
    bool visible = true;
    Vec2 offset;
    Vec3 dir;
    Color tint;
    Mode mode = Mode::Slow;
    // Filled by the NodeRef callback, not by Get, because it points at a node of the instance
    // being built.
    Node* target = nullptr;
    // Seen in Awake: the instance root's name and whether target was set.
    std::string rootNameAtAwake;
    bool targetSetAtAwake = false;

    // Appends one entry of the form event:tag, for example "Awake:screen", so that a single log
    // shows the order across components.
    void Note(const std::string& what)
    {
        if (log) log->push_back(what + ":" + tag);
    }
    void Awake() override
    {
        Note("Awake");
        // Climbs to the node just below "holder", which is the instance root. Without such an
        // ancestor the climb ends at the topmost node.
        const Node* root = &GetNode();
        while (root->Parent() && root->Parent()->Name() != "holder") root = root->Parent();
        rootNameAtAwake = root->Name();
        // Must be sampled here: a look after Instantiate returns could not tell whether the
        // reference was set before or after the wake-up.
        targetSetAtAwake = target != nullptr;
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Stands for a component whose Awake fails, to test how the store treats the other components of
// the same instance.
struct Thrower : Component {
    void Awake() override { throw std::runtime_error("boom"); }
};

// The callback keeps a reference to log and hands its address to each Probe it configures, so log
// has to outlive both the registry and those components.
void RegisterTestTypes(ComponentRegistry& registry, std::vector<std::string>& log)
{
    registry.Register<Probe>("Probe", [&log](Probe& p, ComponentEntry& e) {
        // Set while the component is being configured, which comes before its Awake; otherwise the
        // Awake entry would be lost.
        p.log = &log;
        // Has no default, so a Probe without a tag fails to build; the MissingProp fixture relies
        // on that. The reads below pass a fallback and may be left out of a template.
        p.tag = e.Get<std::string>("tag");
        p.speed = e.Get<float>("speed", 1.0f);
        p.count = e.Get<int>("count", 0);
        p.visible = e.Get<bool>("visible", true);
        p.offset = e.Get<Vec2>("offset", Vec2{});
        p.dir = e.Get<Vec3>("dir", Vec3{});
        p.tint = e.Get<Color>("tint", Color::White());
        // The table maps the names allowed in JSON to values. Matching is exact: "fast" is
        // accepted and "Fast" is refused.
        p.mode = e.GetEnum<Mode>("mode", {{"slow", Mode::Slow}, {"fast", Mode::Fast}}, Mode::Slow);
        // The callback receives the node the path leads to. A path that leads nowhere makes the
        // build fail, as the BadRef fixture expects.
        e.NodeRef("target", [&p](Node& n) { p.target = &n; }, false);
        // Asked for only when present, so templates without a texture need no image file, while a
        // name with no matching .png is an error.
        if (e.Has("texture")) e.GetResource("texture", ".png");
    });
    registry.Register<Thrower>("Thrower");
}

// A World over tests/data with the test's component types.
struct Fixture {
    // Declared before world and therefore destroyed after it, so a Probe that writes to the log
    // while the world is torn down still has a valid target.
    std::vector<std::string> log;
    World world{WorldDef{DG_TEST_DATA_DIR, 1, nullptr}};
    TemplateStore& store = world.SetService(std::make_unique<TemplateStore>(world));
    // The name matters, because Probe::Awake stops climbing at it. This is also the single scene
    // root that the failure tests expect to remain.
    Node& holder = world.GetScene().CreateNode("holder");

    // Done before a test can load anything, since loading rejects component types the registry
    // does not know.
    Fixture() { RegisterTestTypes(store.Registry(), log); }
};

// Finds the Probe at a path relative to root; an empty path means root itself. A missing node or
// component is reported together with the path.
Probe& ProbeAt(Node& root, std::string_view path)
{
    Node* node = path.empty() ? &root : root.Find(path);
    EXPECT_NE(node, nullptr) << path;
    Probe* probe = node ? node->GetComponent<Probe>() : nullptr;
    EXPECT_NE(probe, nullptr) << path;
    return *probe;
}

// Compares by distance, because placements that pass through rotations need not come back bit for
// bit.
bool Near(Vec3 a, Vec3 b) { return (a - b).Length() < 1e-4f; }

} // namespace

TEST(Template, BuildsTheTreeWithNestedTemplatesAndOverrides)
{
    Fixture f;
    Node& root = f.store.Instantiate("Prefab/Tpl/Screen", &f.holder);

    EXPECT_EQ(root.Name(), "Screen(Clone)");
    EXPECT_EQ(root.Parent(), &f.holder);
    EXPECT_EQ(root.Layer(), 5);
    EXPECT_TRUE(Near(root.LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(root.LocalEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(Near(root.LocalScale(), {2, 2, 2}));

    // Children in file order; nested templates keep their name unless renamed.
    ASSERT_EQ(root.ChildCount(), 4u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < root.ChildCount(); ++i) names.push_back(root.Child(i)->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"top", "list", "pos1", "Item"}));

    // Layers: inherited when omitted, own when given, across nesting too.
    EXPECT_EQ(root.Find("top")->Layer(), 5);
    // The parent "top" is on layer 5, so this shows that an explicit layer 0 is kept and not taken
    // for an omitted one.
    EXPECT_EQ(root.Find("top/coinText")->Layer(), 0);
    EXPECT_EQ(root.Find("pos1/icon")->Layer(), 5);

    // A nested template's reference replaces only what it names.
    Node& pos1 = *root.Find("pos1");
    // pos1 and Item below have different names, placements and active states, each set where the
    // outer template refers to the nested one.
    EXPECT_TRUE(Near(pos1.LocalPosition(), {0, 40, 0}));
    EXPECT_TRUE(Near(pos1.LocalScale(), {3, 3, 3}));
    Node& item = *root.Find("Item");
    EXPECT_TRUE(Near(item.LocalPosition(), {5, 0, 0}));
    EXPECT_FALSE(item.ActiveSelf());
    EXPECT_FALSE(root.Find("top")->ActiveSelf());

    // Properties, each of its kind.
    const Probe& screen = ProbeAt(root, "");
    EXPECT_EQ(screen.speed, 2.0f);
    EXPECT_EQ(screen.count, 3);
    EXPECT_FALSE(screen.visible);
    EXPECT_EQ(screen.offset, (Vec2{1, 2.5f}));
    EXPECT_EQ(screen.dir, (Vec3{0, 1, 0}));
    EXPECT_EQ(screen.tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(screen.mode, Mode::Fast);

    // Node references: below the node, from the template's own root, itself.
    EXPECT_EQ(screen.target, root.Find("list/Content"));
    EXPECT_EQ(ProbeAt(root, "list/Content").target, &root);
    // The target lies inside pos1, so a reference written in a nested template resolves within
    // that nested instance and not from the outer root.
    EXPECT_EQ(ProbeAt(root, "pos1").target, root.Find("pos1/icon"));
    EXPECT_EQ(ProbeAt(root, "pos1/icon").target, root.Find("pos1/icon"));

    EXPECT_FALSE(ProbeAt(root, "top/coinText").Enabled());
    // Loading Screen also loaded the template nested in it and cached it under its own path.
    EXPECT_TRUE(f.store.IsLoaded("Prefab/Tpl/Item"));
}

TEST(Template, WholeInstanceExistsBeforeAnyAwakeAndEveryAwakeBeforeAnyStart)
{
    Fixture f;
    Node& root = f.store.Instantiate("Prefab/Tpl/Screen", &f.holder);

    // Active components woke in attach order (inactive subtrees wait).
    const std::vector<std::string> woke{"Awake:screen", "OnEnable:screen", "Awake:content", "OnEnable:content",
                                        "Awake:item",   "OnEnable:item",   "Awake:icon",    "OnEnable:icon"};
    // Each component gets Awake and OnEnable as a pair before the next one wakes. No Start
    // appears, as that waits for the world's next step.
    EXPECT_EQ(f.log, woke);
    for (const char* path : {"", "list/Content", "pos1", "pos1/icon"}) {
        EXPECT_EQ(ProbeAt(root, path).rootNameAtAwake, "Screen(Clone)") << path;
        EXPECT_TRUE(ProbeAt(root, path).targetSetAtAwake) << path;
    }

    // Emptied so that the next comparison holds only what Step adds.
    f.log.clear();
    f.world.Step(1.0f / 60);
    EXPECT_EQ(f.log, (std::vector<std::string>{"Start:screen", "Start:content", "Start:item", "Start:icon"}));

    // The disabled component wakes with its node but is not enabled.
    f.log.clear();
    root.Find("top")->SetActive(true);
    EXPECT_EQ(f.log, (std::vector<std::string>{"Awake:coin"}));
}

TEST(Template, LoadsOnceAndKeepsItParsed)
{
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // directories.
    const auto dir = std::filesystem::temp_directory_path() / ("dg-template-cache-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Prefab");
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(dir / "Prefab" / "Once.json") << R"({ "name": "Once", "children": [ { "name": "a" } ] })";

    World world{WorldDef{dir, 1, nullptr}};
    TemplateStore store(world);
    EXPECT_FALSE(store.IsLoaded("Prefab/Once"));
    store.Load("Prefab/Once");
    // With the files gone, both Instantiate calls below can succeed only from the parsed template
    // the store kept.
    std::filesystem::remove_all(dir);

    Node& first = store.Instantiate("Prefab/Once");
    Node& second = store.Instantiate("Prefab/Once");
    EXPECT_NE(&first, &second);
    EXPECT_EQ(second.Name(), "Once(Clone)");
    EXPECT_NE(second.Find("a"), nullptr);
}

TEST(Template, SharedParsesLoadWhatTheFilesHoldNow)
{
    const auto dir = std::filesystem::temp_directory_path() / ("dg-template-shared-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Prefab" / "Deep");
    // Truncates, so a second write to the same name replaces the old text, which the Changed
    // template depends on.
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(dir / "Prefab" / name, std::ios::trunc) << text;
    };
    write("Deep/Kept.json", R"({ "name": "Kept", "children": [ { "name": "a" } ] })");
    write("Changed.json", R"({ "name": "Changed", "children": [ { "name": "old" } ] })");
    // Has the same key twice. ParseAll gets past this file without throwing; the error comes only
    // when the template is loaded.
    write("Twice.json", R"({ "name": "Twice", "name": "Twice" })");

    World world{WorldDef{dir, 1, nullptr}};
    const auto parses = TemplateStore::ParseAll(world.Resources(), "Prefab");
    // Written after the files were parsed: the store must see the new text.
    write("Changed.json", R"({ "name": "Changed", "children": [ { "name": "new" } ] })");
    TemplateStore store(world);
    // Handed over before the first load, so that the loads below have the shared parses to draw
    // on.
    store.UseSharedParses(parses);

    // Unchanged since it was parsed, and in a subdirectory, so the shared parses must also cover
    // nested folders under the prefix.
    EXPECT_NE(store.Instantiate("Prefab/Deep/Kept").Find("a"), nullptr);
    Node& changed = store.Instantiate("Prefab/Changed");
    EXPECT_NE(changed.Find("new"), nullptr);
    EXPECT_EQ(changed.Find("old"), nullptr);
    try {
        store.Load("Prefab/Twice");
        ADD_FAILURE() << "a template with a key twice loaded";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("appears twice"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST(Template, CloneSuffixComesOffEverywhere)
{
    EXPECT_EQ(TemplateStore::WithoutCloneSuffix("MainUI(Clone)"), "MainUI");
    // Copying an instance adds another suffix, as in "Holder(Clone)(Clone)", so all trailing ones
    // have to come off and not just the last.
    EXPECT_EQ(TemplateStore::WithoutCloneSuffix("road_1_R(Clone)(Clone)"), "road_1_R");
    EXPECT_EQ(TemplateStore::WithoutCloneSuffix("road_end"), "road_end");
}

// Each broken fixture fails with a message naming the template and the
// place, and leaves nothing behind.
TEST(Template, FaultsNameTheTemplateAndThePlace)
{
    struct Case {
        const char* path;
        std::vector<std::string> fragments;
    };
    // Each fragment must occur in the message. The method named at its start shows the stage: an
    // unknown component type is found by Load, an unknown property only by Instantiate, since only
    // the register callback knows a type's properties. Components are counted from 0, so "#1" is
    // the second one on its node.
    const std::vector<Case> cases{
        {"Prefab/Fault/Missing", {"TemplateStore::Load(): Template \"Prefab/Fault/Missing\": not found"}},
        {"Prefab/Fault/BadJson", {"Template \"Prefab/Fault/BadJson\": invalid JSON", "line 2"}},
        {"Prefab/Fault/DupKey", {"invalid JSON: key \"layer\" appears twice"}},
        {"Prefab/Fault/HugeNumber", {"Template \"Prefab/Fault/HugeNumber\": invalid JSON", "number overflow"}},
        {"Prefab/Fault/NameMismatch", {"root node is named \"Other\" but the file is \"NameMismatch\""}},
        {"Prefab/Fault/UnknownField", {"node \"UnknownField\": unknown field \"chidren\""}},
        {"Prefab/Fault/BadLayer", {"node \"BadLayer/a\": field \"layer\": no layer is named \"Nope\""}},
        {"Prefab/Fault/UnknownType",
         {"TemplateStore::Load(): Template \"Prefab/Fault/UnknownType\": node \"UnknownType/a\" component #1 "
          "\"Nope\": unknown component type"}},
        {"Prefab/Fault/UnknownProp",
         {"TemplateStore::Instantiate(): Template \"Prefab/Fault/UnknownProp\": node \"UnknownProp/top/coinText\" "
          "component #0 \"Probe\": unknown property \"colour\""}},
        {"Prefab/Fault/WrongType",
         {"node \"WrongType\" component #1 \"Probe\": property \"speed\": expected a number, got \"fast\""}},
        {"Prefab/Fault/MissingProp", {"component #0 \"Probe\": property \"tag\": missing"}},
        {"Prefab/Fault/BadRef", {"node \"BadRef\" component #0 \"Probe\": property \"target\": no node \"list/Content\""}},
        {"Prefab/Fault/MissingResource", {"property \"texture\": resource \"Texture/none\" (.png) not found"}},
        {"Prefab/Fault/CycleA",
         {"Template \"Prefab/Fault/CycleA\": node \"CycleA/b\": nested Template \"Prefab/Fault/CycleB\": node "
          "\"CycleB/x/CycleA\"",
          "nested template cycle: Prefab/Fault/CycleA -> Prefab/Fault/CycleB -> Prefab/Fault/CycleA"}},
        {"Prefab/Fault/NestedMissing",
         {"node \"NestedMissing/x\": nested Template \"Prefab/Fault/Absent\": not found"}},
        {"Prefab/Fault/NestedBadProp",
         {"Template \"Prefab/Fault/UnknownProp\": node \"UnknownProp/top/coinText\" component #0 \"Probe\": unknown "
          "property \"colour\" (nested in Template \"Prefab/Fault/NestedBadProp\" at node \"NestedBadProp/inner\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Made anew for each case, so that no cached template, node or log entry from an earlier
        // fault can affect this one.
        Fixture f;
        std::string message;
        try {
            f.store.Instantiate(c.path, &f.holder);
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            message = e.what();
        }
        for (const auto& fragment : c.fragments) EXPECT_NE(message.find(fragment), std::string::npos) << message;

        EXPECT_EQ(f.holder.ChildCount(), 0u);
        // No component may have woken in a failed build. The streamed front() is evaluated only
        // when the check fails, and then the log has an entry.
        EXPECT_TRUE(f.log.empty()) << f.log.front();
        // Only a template that parsed stays cached (its build fails again).
        if (message.starts_with("TemplateStore::Load()")) {
            EXPECT_FALSE(f.store.IsLoaded(c.path));
        }
        // Runs a frame so that anything deferred, such as a Start or a late removal, would show up
        // in the two checks below.
        f.world.Step(1.0f / 60);
        EXPECT_EQ(f.world.GetScene().RootCount(), 1u);
        EXPECT_TRUE(f.log.empty());
    }
}

TEST(Template, FailedAwakeStillWakesTheRestThenRemovesTheInstance)
{
    Fixture f;
    try {
        f.store.Instantiate("Prefab/Tpl/Thrower", &f.holder);
        ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("Template \"Prefab/Tpl/Thrower\": an Awake of the instance failed: boom"),
                  std::string::npos)
            << e.what();
    }
    // The instance has already left the parent when the exception arrives, before any step has
    // run.
    EXPECT_EQ(f.holder.ChildCount(), 0u);
    f.world.Step(1.0f / 60);
    // "after" woke although the component before it threw. Components that woke also get
    // OnDestroy, and no Start is logged, because the instance is gone before one is due.
    EXPECT_EQ(f.log, (std::vector<std::string>{"Awake:before", "OnEnable:before", "Awake:after", "OnEnable:after",
                                               "OnDestroy:before", "OnDestroy:after"}));
    EXPECT_EQ(f.world.GetScene().RootCount(), 1u);
}

// The strict readers, through one-component templates written on the fly.
TEST(Template, PropertyReadersAreStrict)
{
    struct Case {
        const char* as;
        // Raw JSON text that is pasted into the template, so a string value carries its own
        // quotes.
        const char* value;
        std::optional<std::string> error;  // nullopt: accepted
    };
    // Accepted values stand beside near misses. For int, 3 passes but 3.0 is refused although it
    // is whole, and 4294967296, which is 2 to the power 32, does not fit. A colour may leave out
    // alpha, so three channels pass and two do not.
    const std::vector<Case> cases{
        {"int", "3", std::nullopt},
        {"int", "3.0", "expected a whole number, got 3.0"},
        {"int", "\"3\"", "expected a whole number"},
        {"int", "4294967296", "number out of range"},
        {"float", "3", std::nullopt},
        {"float", "true", "expected a number, got true"},
        {"bool", "1", "expected true or false, got 1"},
        {"string", "7", "expected a string, got 7"},
        {"vec2", "[1, 2]", std::nullopt},
        {"vec2", "[1, \"2\"]", "expected [x, y]"},
        {"vec3", "[1, 2]", "expected [x, y, z], got [1,2]"},
        {"color", "[0.5, 0.5, 0.5]", std::nullopt},
        {"color", "[255, 0, 0]", "colour channels run from 0 to 1"},
        {"color", "[1, 1]", "expected [r, g, b] or [r, g, b, a]"},
        {"enum", "\"fast\"", std::nullopt},
        {"enum", "\"Fast\"", "expected one of \"slow\", \"fast\", got \"Fast\""},
        {"ref", "\"\"", "expected a node path"},
    };
    const auto dir = std::filesystem::temp_directory_path() / ("dg-template-reader-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "Prefab");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.as) + " " + c.value);
        // Opening the stream replaces the previous case's file. For the first case the component
        // reads { "type": "Read", "as": "int", "v": 3 }.
        std::ofstream(dir / "Prefab" / "Read.json")
            << R"({ "name": "Read", "components": [ { "type": "Read", "as": ")" << c.as << R"(", "v": )" << c.value
            << " } ] }";
        // World and store are new for each case because a loaded template stays cached by path; a
        // shared store would go on serving the first case's value.
        World world{WorldDef{dir, 1, nullptr}};
        TemplateStore store(world);
        // Probe serves only as a carrier here. The template's "as" property picks the reader that
        // is applied to "v".
        store.Registry().Register<Probe>("Read", [](Probe&, ComponentEntry& e) {
            const std::string as = e.Get<std::string>("as");
            if (as == "int") e.Get<int>("v");
            else if (as == "float") e.Get<float>("v");
            else if (as == "bool") e.Get<bool>("v");
            else if (as == "string") e.Get<std::string>("v");
            else if (as == "vec2") e.Get<Vec2>("v");
            else if (as == "vec3") e.Get<Vec3>("v");
            else if (as == "color") e.Get<Color>("v");
            else if (as == "enum") e.GetEnum<Mode>("v", {{"slow", Mode::Slow}, {"fast", Mode::Fast}});
            else if (as == "ref") e.NodeRef("v", [](Node&) {});
        });
        std::string message;
        try {
            store.Instantiate("Prefab/Read");
        } catch (const TemplateError& e) {
            message = e.what();
        }
        if (!c.error) {
            EXPECT_EQ(message, "");
        } else {
            // The property name is part of the search, so a failure while reading "as" cannot pass
            // for the expected one.
            EXPECT_NE(message.find("property \"v\": " + *c.error), std::string::npos) << message;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(ComponentRegistry, RefusesDuplicatesAndLoadsOnceATypeArrives)
{
    Fixture f;
    EXPECT_THROW(f.store.Registry().Register<Probe>("Probe"), std::logic_error);
    EXPECT_EQ(f.store.Registry().Types(), (std::vector<std::string>{"Probe", "Thrower"}));

    // This failed load must not be remembered, or the same call after the registration below would
    // fail again.
    EXPECT_THROW(f.store.Load("Prefab/Fault/UnknownType"), TemplateError);
    // The class is already registered as "Probe"; only names have to be unique, so it may serve
    // under a second one.
    f.store.Registry().Register<Probe>("Nope", [&f](Probe& p, ComponentEntry&) { p.log = &f.log; });
    EXPECT_NO_THROW(f.store.Load("Prefab/Fault/UnknownType"));
}
