/*
 * Passes a component's requests on to its scene by way of the node, which is null until
 * Node::Attach sets it.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

Scene& Component::GetScene() const { return node->GetScene(); }
World& Component::GetWorld() const { return node->GetScene().GetWorld(); }
World* Component::FindWorld() const { return node->GetScene().FindWorld(); }

void Component::SetEnabled(bool value)
{
    if (enabled == value) return;
    enabled = value;
    // Under an inactive node only the flag changes; Node::RefreshActiveInHierarchy calls the scene
    // when the node turns active.
    if (!node->ActiveInHierarchy()) return;
    if (value) node->GetScene().Activate(*this);
    else node->GetScene().Deactivate(*this);
}

bool Component::IsActiveAndEnabled() const { return live; }

void Component::Destroy() { node->GetScene().Destroy(*this); }

} // namespace engine
