#pragma once
// A named object of the scene: ordered children, its own active flag, a
// drawing/physics layer, a transform and the components attached to it.
// Nodes are owned by their parent (root nodes by the Scene); a NodeHandle
// observes one across frames, a raw pointer only within a step. Destroying
// is deferred to the end of the frame.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;

class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Scene& GetScene() const { return scene; }
    // A reference that reads as no object once this node is freed.
    NodeHandle Handle() const;

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    // --- hierarchy ---------------------------------------------------------
    Node* Parent() const { return parent; }
    std::size_t ChildCount() const { return children.size(); }
    Node* Child(std::size_t index) const { return children.at(index).get(); }
    // Direct child with exactly this name (the first one in sibling order),
    // or a path of such names separated by '/'; nullptr when there is none.
    Node* Find(std::string_view path) const;
    // First node of the subtree below this one (depth first) with this name.
    Node* FindDeep(std::string_view name) const;
    Node* CreateChild(std::string childName);
    // Moves this node under newParent (nullptr: the scene root), as its last
    // child. With keepWorld the world position and rotation are kept.
    void SetParent(Node* newParent, bool keepWorld = false);
    bool IsChildOf(const Node& ancestor) const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // --- activation ---------------------------------------------------------
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);
    bool IsDestroyed() const { return destroyed; }

    int Layer() const { return layer; }
    void SetLayer(int value)
    {
        layer = value;
        Changed();
    }

    // --- transform ----------------------------------------------------------
    Vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vec3 p)
    {
        localPosition = p;
        Changed();
    }
    Quat LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quat q)
    {
        localRotation = q.Normalized();
        Changed();
    }
    Vec3 LocalEulerAngles() const { return localRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees)
    {
        localRotation = Quat::Euler(degrees);
        Changed();
    }
    Vec3 LocalScale() const { return localScale; }
    void SetLocalScale(Vec3 s)
    {
        localScale = s;
        Changed();
    }

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    void SetRotation(Quat world);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Mat4 LocalToWorld() const;

    // --- change log ---------------------------------------------------------
    // A watched node puts itself on its scene's change log (Scene::ChangeLog)
    // whenever its own transform, parent or layer is set, so that a system
    // can follow the few nodes that change among many still ones without
    // visiting them all. Changes of an ancestor are not logged.
    void SetWatched(bool value) { watched = value; }
    bool Watched() const { return watched; }

    // --- components ---------------------------------------------------------
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <typename T>
    T* GetComponent() const
    {
        for (const auto& c : components)
            if (!c->destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // First T on this node or below it, depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (const auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Every T on this node and below it, depth first, appended to out.
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy) return;
        for (const auto& c : components)
            if (!c->destroyed)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (const auto& child : children) child->GetComponentsInChildren(out, includeInactive);
    }
    std::size_t ComponentCount() const { return components.size(); }
    Component& ComponentAt(std::size_t index) const { return *components.at(index); }

private:
    friend class Scene;
    friend class Component;
    friend class TemplateStore;
    Node(Scene& scene, std::string name);

    Component& Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy();
    std::vector<std::unique_ptr<Node>>& SiblingList();
    void Changed()
    {
        if (watched && !logged) LogChange();
    }
    void LogChange();

    Scene& scene;
    std::string name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool destroyed = false;
    bool watched = false;
    bool logged = false;
    int layer = 0;
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::One();
    // This node's slot in its scene's node table (it fills the gap before
    // the next member: a node is no bigger for it).
    std::uint32_t slot = 0;
    // Set by TemplateStore on the root of each instance it builds (a nested
    // template's root too): the template, so that the instance can be built
    // again by InstantiateCopy. Empty for nodes made in code.
    std::shared_ptr<const void> templateSource;
};

inline NodeHandle::NodeHandle(const Node* node) : NodeHandle(node ? node->Handle() : NodeHandle{}) {}
inline NodeHandle::NodeHandle(const Node& node) : NodeHandle(node.Handle()) {}

} // namespace engine
