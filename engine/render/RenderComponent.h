#pragma once
// What the renderer looks for when it walks the scene: one base for every
// component it draws or uses, so the walk asks each component one question.

#include "engine/scene/Component.h"

namespace engine {

enum class RenderKind { Camera, Light, MeshRenderer, ParticleSystem, TrailRenderer };

class RenderComponent : public Component {
public:
    RenderKind Kind() const { return kind; }

protected:
    explicit RenderComponent(RenderKind k) : kind(k) {}

private:
    RenderKind kind;
};

} // namespace engine
