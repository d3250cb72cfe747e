#pragma once
// The scene: owns the root nodes, runs the components' frame steps in a
// stable order (the order they were attached) and carries out deferred
// destruction at the end of each frame. It knows the World it belongs to,
// so that a component reaches its World through its node's scene, never
// through a global.

#include "engine/scene/Node.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

class Scene {
public:
    // owner: the World the scene belongs to; null for a scene of its own
    // (the scene graph's tests).
    explicit Scene(World* owner = nullptr);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The World this scene belongs to; throws when it belongs to none.
    World& GetWorld() const;
    // The same, or null.
    World* FindWorld() const { return world; }

    Node& CreateNode(std::string name, Node* parent = nullptr);
    std::size_t RootCount() const { return roots.size(); }
    Node* Root(std::size_t index) const { return roots.at(index).get(); }
    // First root node with this name, or a '/'-separated path from it.
    Node* Find(std::string_view path) const;
    // First node anywhere in the scene (depth first over the roots) with this name.
    Node* FindDeep(std::string_view name) const;

    // Deferred: the node leaves the scene at the end of the current frame
    // (or at the next EndFrame when called outside a frame).
    void Destroy(Node& node);
    void Destroy(Component& component);
    // Runs every Start that is due, then every Update, then the deferred work.
    void Update(float dt);
    // Carries out pending destruction; Update calls it, tests may too.
    void EndFrame();

    // While an AwakeBatch lives, Awake calls are held back and delivered in
    // attach order when it ends: template instantiation uses it so that a
    // whole tree exists before any of its components wakes.
    // An Awake that throws does not keep the rest of the batch asleep: every
    // held component wakes, then the first failure propagates from the
    // destructor (it is logged instead when the batch ends by unwinding).
    class AwakeBatch {
    public:
        explicit AwakeBatch(Scene& s) : scene(s), uncaught(std::uncaught_exceptions()) { ++scene.awakeHold; }
        ~AwakeBatch() noexcept(false);
        AwakeBatch(const AwakeBatch&) = delete;
        AwakeBatch& operator=(const AwakeBatch&) = delete;

    private:
        Scene& scene;
        int uncaught;
    };

    // Watched nodes whose transform, parent or layer was set since the last
    // ClearChangeLog, each once (see Node::SetWatched); destroyed nodes leave
    // it at frame end.
    const std::vector<Node*>& ChangeLog() const { return changeLog; }
    void ClearChangeLog();

    // Changes whenever a node is created, moved to another parent or
    // destroyed, or a component is attached, enabled or disabled: a walk
    // that depends only on the shape of the tree may skip a frame in which
    // this stayed the same.
    unsigned long long StructureStamp() const { return structureStamp; }

    // The live components of one family (see Component::Family), in attach
    // order, kept up to date as they are enabled and disabled: a module walks
    // its own kind of component without visiting the whole tree. Family 0
    // (every untagged component) has no group and reads as empty.
    static constexpr unsigned char kGroupedFamilies = 4;
    const std::vector<Component*>& Group(unsigned char family) const;

    std::size_t LiveComponentCount() const;
    // Nodes that exist now (destroyed ones until their frame ends).
    std::size_t NodeCount() const { return nodeTable.LiveCount(); }
    std::size_t ComponentCount() const { return components.size(); }

private:
    friend class Node;
    friend class Component;

    void Register(Component& component);
    void Activate(Component& component);
    void Deactivate(Component& component);
    void MarkDestroyed(Node& node);
    void DestroyNow(Node& node);
    void TouchStructure() { ++structureStamp; }
    void MergeJoining();
    void CompactRunning();
    void ForgetDestroyed();
    void JoinGroup(Component& component);
    void LeaveGroup(Component& component);

    World* world = nullptr;
    // Declared before the nodes: it outlives every one of them.
    NodeTable nodeTable;
    std::vector<std::unique_ptr<Node>> roots;
    // Every attached component in attach order; destroyed ones are nulled and
    // compacted at frame end, so the frame loop never allocates.
    std::vector<Component*> components;
    // The frame steps walk only these, so a scene full of idle or inactive
    // components (pooled floors, static UI) costs nothing per frame.
    // running: live components, attach order, whose Update is not known to be
    // empty. joining: enabled since the last frame began; they join running
    // when the next frame begins, so the lists never change under a step.
    // starting: the running ones still owed their Start, attach order.
    std::vector<Component*> running;
    std::vector<Component*> joining;
    std::vector<Component*> starting;
    unsigned long long nextSerial = 0;
    unsigned long long structureStamp = 0;
    // Something in running may have to leave it (switched off, destroyed,
    // found to have no Update).
    bool runningStale = false;
    std::vector<Component*> groups[kGroupedFamilies];
    std::vector<Component*> pendingAwake;
    std::vector<Node*> changeLog;
    std::vector<Node*> pendingNodeDestroy;
    std::vector<Component*> pendingComponentDestroy;
    int awakeHold = 0;
    bool tearingDown = false;
};

} // namespace engine
