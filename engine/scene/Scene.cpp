/*
 * Takes components through their life: Awake on first activation, OnEnable and OnDisable as they
 * go live and back, Start and Update from the frame loop, OnDestroy before they are freed.
 * Activate and Deactivate flag a component or queue it in joining, and the next Update brings
 * running into line, so switching a component in a callback does not reshape that list while it is
 * walked. Destruction has two steps as well: Destroy sets flags at once, EndFrame calls back and
 * frees. Serial numbers given at attach keep running, starting and the groups in order.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

// Visits a node before its children. It goes by index and reads ChildCount afresh each turn, so a
// child that f appends is visited too.
template <typename F>
void ForEachInSubtree(Node& node, F&& f)
{
    f(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) ForEachInSubtree(*node.Child(i), f);
}

} // namespace

Scene::Scene(World* owner) : world(owner)
{
    // Room for the usual churn so that destroying a few objects during a
    // frame does not allocate.
    components.reserve(1024);
    running.reserve(1024);
    joining.reserve(256);
    starting.reserve(256);
    pendingNodeDestroy.reserve(256);
    changeLog.reserve(512);
    pendingComponentDestroy.reserve(64);
    for (auto& group : groups) group.reserve(256);
}

// Marks the whole tree destroyed first, so that Destroy on a marked object returns early, then
// disables every component before the first OnDestroy. A component that never woke gets no
// OnDestroy.
Scene::~Scene()
{
    // From here on Activate returns at once, so nothing wakes or goes live during teardown.
    tearingDown = true;
    for (auto& root : roots) MarkDestroyed(*root);
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        ForEachInSubtree(**it, [this](Node& n) {
            for (std::size_t i = 0; i < n.components.size(); ++i) Deactivate(*n.components[i]);
        });
    }
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        ForEachInSubtree(**it, [](Node& n) {
            for (auto& c : n.components)
                if (c->awoken) c->OnDestroy();
        });
    }
    // These are plain pointers, so they are dropped before the nodes that own the components go.
    components.clear();
    while (!roots.empty()) roots.pop_back();
}

World& Scene::GetWorld() const
{
    if (!world) throw std::logic_error("Scene::GetWorld(): this scene belongs to no World");
    return *world;
}

// A new node has activeSelf set, so its hierarchy flag is simply its parent's, and a root starts
// active. A parent from another scene throws before anything is made.
Node& Scene::CreateNode(std::string name, Node* parent)
{
    if (parent && &parent->scene != this) throw std::logic_error("Scene::CreateNode(): parent of '" + name + "' belongs to another scene");
    std::unique_ptr<Node> node(new Node(*this, std::move(name)));
    // Taken before the move below; the lists hold nodes by unique_ptr, so the address stays good
    // when a list grows.
    Node& ref = *node;
    ref.parent = parent;
    ref.activeInHierarchy = !parent || parent->activeInHierarchy;
    ++structureStamp;
    (parent ? parent->children : roots).push_back(std::move(node));
    return ref;
}

// Splits at the first slash: "a/b/c" looks for a root "a" and asks it for "b/c". Only the first
// root of that name is tried. Without a slash the head is the whole path.
Node* Scene::Find(std::string_view path) const
{
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& root : roots)
        if (root->name == head) return slash == std::string_view::npos ? root.get() : root->Find(path.substr(slash + 1));
    return nullptr;
}

Node* Scene::FindDeep(std::string_view name) const
{
    for (const auto& root : roots) {
        if (root->name == name) return root.get();
        if (Node* found = root->FindDeep(name)) return found;
    }
    return nullptr;
}

// Serials rise from 1 and are not reused, so appending keeps components sorted by attach order.
void Scene::Register(Component& component)
{
    component.serial = ++nextSerial;
    ++structureStamp;
    components.push_back(&component);
}

// Wakes a component once in its life, then makes it live if it is enabled and its node is active.
// The awoken and live flags make a repeated call harmless, which also covers a component queued
// twice in pendingAwake.
void Scene::Activate(Component& c)
{
    if (c.destroyed || tearingDown) return;
    if (!c.awoken) {
        if (awakeHold > 0) {
            pendingAwake.push_back(&c);
            return;
        }
        // Set before the call, so an Awake that leads back here does not run again; one that
        // throws is not retried.
        c.awoken = true;
        c.Awake();
    }
    // Tested after Awake, which may itself have disabled or destroyed the component.
    if (c.enabled && !c.live && c.node->activeInHierarchy && !c.destroyed) {
        c.live = true;
        ++structureStamp;
        // A component still listed is not queued again: switched off and on within one frame, it
        // keeps its place in running. One that has started and has an empty Update needs no list.
        if (c.listed == Component::Listed::No && !(c.started && c.updateIsEmpty)) {
            c.listed = Component::Listed::Joining;
            joining.push_back(&c);
        }
        JoinGroup(c);
        c.OnEnable();
    }
}

// Leaves the group at once but stays in running, which Update may be walking; the stale flag lets
// the next CompactRunning remove it.
void Scene::Deactivate(Component& c)
{
    if (!c.live) return;
    c.live = false;
    runningStale = true;
    ++structureStamp;
    LeaveGroup(c);
    c.OnDisable();
}

// Only the outermost batch delivers: with two nested, the inner one takes awakeHold from 2 to 1
// and returns.
Scene::AwakeBatch::~AwakeBatch() noexcept(false)
{
    if (--scene.awakeHold > 0) return;
    std::vector<Component*> batch;
    // Swapped out first, so that an Awake opening its own batch fills a fresh list, not the one
    // being walked.
    batch.swap(scene.pendingAwake);
    std::exception_ptr failure;
    for (Component* c : batch) {
        if (c->destroyed || !c->node->activeInHierarchy) continue;
        try {
            scene.Activate(*c);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (!failure) return;
    // A count above the one taken at construction means a newer exception is ending this batch. A
    // batch opened and closed normally during unwinding sees equal counts, say 1 and 1, and may
    // still throw.
    if (std::uncaught_exceptions() <= uncaught) std::rethrow_exception(failure);
    // Throwing now would end the process; the exception in flight wins.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        log::Error("Scene::AwakeBatch: an Awake failed while unwinding: {}", e.what());
    } catch (...) {
        log::Error("Scene::AwakeBatch: an Awake failed while unwinding");
    }
}

// The destroyed flag lets a node enter the pending list only once.
void Scene::Destroy(Node& node)
{
    if (node.destroyed) return;
    MarkDestroyed(node);
    pendingNodeDestroy.push_back(&node);
}

// The callbacks wait for EndFrame, but GetComponent and Update pass the component over from now
// on.
void Scene::Destroy(Component& component)
{
    if (component.destroyed) return;
    component.destroyed = true;
    pendingComponentDestroy.push_back(&component);
    runningStale = true;
}

void Scene::MarkDestroyed(Node& node)
{
    runningStale = true;
    ForEachInSubtree(node, [](Node& n) {
        n.destroyed = true;
        for (auto& c : n.components) c->destroyed = true;
    });
}

// Compacting comes before merging because it can send a component back to joining. Every Start due
// runs before the first Update.
void Scene::Update(float dt)
{
    CompactRunning();
    MergeJoining();
    // Components attached or enabled during this frame wait for the next one.
    const std::size_t due = starting.size();
    for (std::size_t i = 0; i < due; ++i) {
        Component* c = starting[i];
        if (c->live && !c->started && !c->destroyed) {
            c->started = true;
            c->Start();
        }
    }
    starting.erase(starting.begin(), starting.begin() + static_cast<std::ptrdiff_t>(due));
    for (std::size_t i = 0; i < running.size(); ++i) {
        Component* c = running[i];
        if (c->live && c->started && !c->destroyed) {
            c->Update(dt);
            // Checked after the call, so the next frame can drop a component whose Update has
            // proved empty.
            if (c->updateIsEmpty) runningStale = true;
        }
    }
    EndFrame();
}

// Inserts by serial: 7 joining a running list of 2, 5, 9 gives 2, 5, 7, 9.
void Scene::MergeJoining()
{
    if (joining.empty()) return;
    const auto bySerial = [](const Component* a, const Component* b) { return a->serial < b->serial; };
    std::sort(joining.begin(), joining.end(), bySerial);
    for (Component* c : joining) {
        if (!c->live || c->destroyed) {
            // Switched off before it could join; the reset lets a later Activate queue it again.
            c->listed = Component::Listed::No;
            continue;
        }
        c->listed = Component::Listed::Running;
        running.insert(std::upper_bound(running.begin(), running.end(), c, bySerial), c);
        if (!c->started) starting.push_back(c);
    }
    joining.clear();
    std::sort(starting.begin(), starting.end(), bySerial);
}

void Scene::CompactRunning()
{
    if (!runningStale) return;
    runningStale = false;
    std::erase_if(running, [this](Component* c) {
        const bool active = c->live && !c->destroyed;
        if (active && c->started && !c->updateIsEmpty) return false;
        // Switched off before its Start and on again since: it goes round
        // again so that its Start comes first.
        const bool owedStart = active && !c->started;
        c->listed = owedStart ? Component::Listed::Joining : Component::Listed::No;
        if (owedStart) joining.push_back(c);
        return true;
    });
}

// The flags must be reset with the list: Node::Changed skips a node still marked as logged, so it
// would not be logged again.
void Scene::ClearChangeLog()
{
    for (Node* n : changeLog) n->logged = false;
    changeLog.clear();
}

// Empties these lists of plain pointers before EndFrame frees their targets. Groups need no pass
// here, since Deactivate takes a component out of its group.
void Scene::ForgetDestroyed()
{
    std::erase_if(changeLog, [](const Node* n) { return n->destroyed; });
    const auto gone = [](const Component* c) { return c->destroyed; };
    std::erase_if(running, gone);
    std::erase_if(joining, gone);
    std::erase_if(starting, gone);
}

// Works in rounds until nothing is pending; each round calls back, drops the plain pointers and
// only then frees. If a child and later its parent were destroyed, both are queued, but the child
// is filtered out and goes with the parent.
void Scene::EndFrame()
{
    while (!pendingNodeDestroy.empty() || !pendingComponentDestroy.empty()) {
        // Callbacks below may schedule more destruction; take what is there now.
        std::vector<Component*> comps;
        comps.swap(pendingComponentDestroy);
        std::vector<Node*> nodes;
        nodes.swap(pendingNodeDestroy);
        // A node whose ancestor is also going leaves with that ancestor.
        std::erase_if(nodes, [](Node* n) { return n->parent && n->parent->destroyed; });
        // The node passes below reach these components; kept here as well, they would get
        // OnDestroy twice.
        std::erase_if(comps, [](Component* c) { return c->node->destroyed; });

        for (Component* c : comps) {
            Deactivate(*c);
            if (c->awoken) c->OnDestroy();
        }
        for (Node* n : nodes) {
            ForEachInSubtree(*n, [this](Node& x) {
                for (std::size_t i = 0; i < x.components.size(); ++i) Deactivate(*x.components[i]);
            });
            ForEachInSubtree(*n, [](Node& x) {
                for (auto& c : x.components)
                    if (c->awoken) c->OnDestroy();
            });
        }
        ++structureStamp;
        std::erase_if(components, [](Component* c) { return c->destroyed; });
        ForgetDestroyed();
        std::erase_if(pendingAwake, [](Component* c) { return c->destroyed; });
        for (Component* c : comps) {
            auto& list = c->node->components;
            std::erase_if(list, [c](const auto& p) { return p.get() == c; });
        }
        for (Node* n : nodes) {
            auto& list = n->SiblingList();
            std::erase_if(list, [n](const auto& p) { return p.get() == n; });
        }
        // Give the capacity back to the pending lists for the next frame.
        if (pendingComponentDestroy.empty()) {
            comps.clear();
            pendingComponentDestroy.swap(comps);
        }
        if (pendingNodeDestroy.empty()) {
            nodes.clear();
            pendingNodeDestroy.swap(nodes);
        }
    }
}

// Families 1 to 3 have a group; any other value reads as the shared empty list, just as JoinGroup
// ignores it.
const std::vector<Component*>& Scene::Group(unsigned char family) const
{
    static const std::vector<Component*> none;
    return family > 0 && family < kGroupedFamilies ? groups[family] : none;
}

// Inserts by serial, so a component enabled again returns to its old place: 8 goes between 3 and
// 12.
void Scene::JoinGroup(Component& c)
{
    if (c.family == 0 || c.family >= kGroupedFamilies) return;
    auto& group = groups[c.family];
    const auto at = std::upper_bound(group.begin(), group.end(), c.serial, [](unsigned long long s, const Component* x) { return s < x->serial; });
    group.insert(at, &c);
}

// Serials are unique, so the search lands on the component itself or shows that it is not there.
void Scene::LeaveGroup(Component& c)
{
    if (c.family == 0 || c.family >= kGroupedFamilies) return;
    auto& group = groups[c.family];
    const auto at = std::lower_bound(group.begin(), group.end(), c.serial, [](const Component* x, unsigned long long s) { return x->serial < s; });
    if (at != group.end() && *at == &c) group.erase(at);
}

std::size_t Scene::LiveComponentCount() const
{
    return static_cast<std::size_t>(std::count_if(components.begin(), components.end(), [](Component* c) { return c->live; }));
}

} // namespace engine
