#include "engine/scene/Node.h"

#include "engine/scene/Scene.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

Node::Node(Scene& s, std::string n) : scene(s), name(std::move(n)), slot(s.nodeTable.Add(*this).index) {}

Node::~Node()
{
    // Handles read as no object from here on, also for the components below
    // while they go.
    scene.nodeTable.Remove(slot);
    // Components first: they may still look at their children while going.
    components.clear();
    children.clear();
}

NodeHandle Node::Handle() const { return NodeHandle(scene.nodeTable, {slot, scene.nodeTable.Generation(slot)}); }

Node* Node::Find(std::string_view path) const
{
    const Node* current = this;
    while (current) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& child : current->children)
            if (child->name == part) { next = child.get(); break; }
        if (slash == std::string_view::npos) return const_cast<Node*>(next);
        current = next;
        path.remove_prefix(slash + 1);
    }
    return nullptr;
}

Node* Node::FindDeep(std::string_view wanted) const
{
    for (const auto& child : children) {
        if (child->name == wanted) return child.get();
        if (Node* found = child->FindDeep(wanted)) return found;
    }
    return nullptr;
}

Node* Node::CreateChild(std::string childName) { return &scene.CreateNode(std::move(childName), this); }

bool Node::IsChildOf(const Node& ancestor) const
{
    for (const Node* p = parent; p; p = p->parent)
        if (p == &ancestor) return true;
    return false;
}

std::vector<std::unique_ptr<Node>>& Node::SiblingList() { return parent ? parent->children : scene.roots; }

std::size_t Node::SiblingIndex() const
{
    auto& list = const_cast<Node*>(this)->SiblingList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void Node::SetSiblingIndex(std::size_t index)
{
    auto& list = SiblingList();
    const std::size_t from = SiblingIndex();
    index = std::min(index, list.size() - 1);
    if (from == index) return;
    auto self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Node::SetAsLastSibling() { SetSiblingIndex(SiblingList().size() - 1); }

void Node::SetParent(Node* newParent, bool keepWorld)
{
    if (newParent == parent) return;
    if (newParent == this || (newParent && newParent->IsChildOf(*this)))
        throw std::logic_error("Node::SetParent(): '" + name + "' cannot become a child of its own subtree");
    if (newParent && &newParent->scene != &scene)
        throw std::logic_error("Node::SetParent(): '" + name + "' belongs to another scene");

    const Vec3 worldPosition = Position();
    const Quat worldRotation = Rotation();

    auto& from = SiblingList();
    const auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    parent = newParent;
    SiblingList().push_back(std::move(self));
    scene.TouchStructure();
    Changed();

    if (keepWorld) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
    }
    RefreshActiveInHierarchy();
}

void Node::SetActive(bool value)
{
    if (activeSelf == value) return;
    activeSelf = value;
    RefreshActiveInHierarchy();
}

void Node::RefreshActiveInHierarchy()
{
    const bool now = activeSelf && (!parent || parent->activeInHierarchy);
    if (now == activeInHierarchy) return;
    activeInHierarchy = now;
    // Index loops: a step called from here may attach more components or children.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (now) scene.Activate(c);
        else scene.Deactivate(c);
        // A callback may have flipped us back; the nested call handled the rest.
        if (activeInHierarchy != now) return;
    }
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->RefreshActiveInHierarchy();
}

// Positions and rotations go up the chain one affine step at a time: the
// same maps as the matrices of LocalToWorld, a fraction of the arithmetic
// (physics and the race's components ask for them many times a frame).
Vec3 Node::Position() const
{
    Vec3 p = localPosition;
    for (const Node* n = parent; n; n = n->parent) {
        const Vec3 s = n->localScale;
        p = n->localRotation * Vec3{p.x * s.x, p.y * s.y, p.z * s.z} + n->localPosition;
    }
    return p;
}

namespace {

// The point of the world in the local space of a node's children; a
// zero scale anywhere takes the matrix route, as the general inverse does.
bool InverseTransform(const Node* node, Vec3& p)
{
    if (!node) return true;
    if (!InverseTransform(node->Parent(), p)) return false;
    const Vec3 s = node->LocalScale();
    if (s.x == 0 || s.y == 0 || s.z == 0) return false;
    const Vec3 r = node->LocalRotation().Inverse() * (p - node->LocalPosition());
    p = {r.x / s.x, r.y / s.y, r.z / s.z};
    return true;
}

} // namespace

void Node::SetPosition(Vec3 world)
{
    Vec3 p = world;
    if (parent && !InverseTransform(parent, p)) p = parent->LocalToWorld().Inverse().TransformPoint(world);
    localPosition = p;
    Changed();
}

Quat Node::Rotation() const
{
    if (!parent) return localRotation;
    Quat q = localRotation;
    for (const Node* n = parent; n; n = n->parent) q = n->localRotation * q;
    return q.Normalized();
}

void Node::SetRotation(Quat world)
{
    localRotation = (parent ? parent->Rotation().Inverse() * world : world).Normalized();
    Changed();
}

void Node::LogChange()
{
    logged = true;
    scene.changeLog.push_back(this);
}

Mat4 Node::LocalToWorld() const
{
    const Mat4 local = Mat4::TRS(localPosition, localRotation, localScale);
    return parent ? parent->LocalToWorld() * local : local;
}

Component& Node::Attach(std::unique_ptr<Component> component)
{
    if (!component) throw std::invalid_argument("Node::AddComponent(): null component on '" + name + "'");
    if (destroyed) throw std::logic_error("Node::AddComponent(): '" + name + "' is being destroyed");
    Component& ref = *component;
    ref.node = this;
    components.push_back(std::move(component));
    scene.Register(ref);
    if (activeInHierarchy) scene.Activate(ref);
    return ref;
}

} // namespace engine
