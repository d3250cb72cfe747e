#pragma once
// Behaviour attached to a Node. The scene calls the steps below; a component
// overrides the ones it needs.
//
// Life cycle:
//   Awake      once, when attached to a node that is active in the hierarchy,
//              or when its node first becomes active. Every Awake of a
//              template instantiated in one go runs before any Start.
//   OnEnable   after Awake, and whenever the component or its node becomes
//              enabled/active again.
//   Start      once, at the beginning of the first frame in which it is
//              enabled and active, before its first Update.
//   Update     every frame while enabled and active, with the frame's scaled
//              time in seconds.
//   OnDisable  when the component or its node stops being enabled/active.
//   OnDestroy  when the component (or its node) is destroyed, at frame end.

namespace engine {

class Node;
class Scene;
class World;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& GetNode() const { return *node; }
    Scene& GetScene() const;
    // The World of this component's scene (include engine/world/World.h to
    // use it); throws when the scene belongs to none.
    World& GetWorld() const;
    // The same, or null for a scene of its own.
    World* FindWorld() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and on a node that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Schedules this component's removal at the end of the frame.
    void Destroy();

    // A number a module may give its own components so that walks over many
    // nodes tell them apart without a dynamic_cast (the UI toolkit does);
    // 0 for every other component.
    unsigned char Family() const { return family; }
    bool IsDestroyed() const { return destroyed; }

protected:
    Component() = default;
    explicit Component(unsigned char familyTag) : family(familyTag) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The scene stops calling a component whose Update is this empty one.
    virtual void Update(float /*dt*/) { updateIsEmpty = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Node;
    friend class Scene;

    Node* node = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool destroyed = false;
    // Seen by the scene's OnEnable/OnDisable bookkeeping: true between a
    // delivered OnEnable and the matching OnDisable.
    bool live = false;
    bool updateIsEmpty = false;
    unsigned char family = 0;
    // Where the scene's frame lists hold this component (see Scene).
    enum class Listed : unsigned char { No, Joining, Running };
    Listed listed = Listed::No;
    // Attach order: the frame steps run in it.
    unsigned long long serial = 0;
};

} // namespace engine
