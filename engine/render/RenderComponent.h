#pragma once
// What the renderer draws or uses: one base for every such component, all of
// one component family, so the scene keeps the live ones in a group and the
// renderer finds them without walking the tree.

#include "engine/scene/Component.h"

namespace engine {

enum class RenderKind { Camera, Light, MeshRenderer, ParticleSystem, TrailRenderer };

class RenderComponent : public Component {
public:
    static constexpr unsigned char kFamily = 2;
    RenderKind Kind() const { return kind; }

protected:
    explicit RenderComponent(RenderKind k) : Component(kFamily), kind(k) {}

private:
    RenderKind kind;
};

} // namespace engine
