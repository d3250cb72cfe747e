#pragma once
// Draws a mesh at its node's world transform with a material, for every
// camera whose culling mask holds the node's layer. Many renderers may share
// one mesh (every floor tile of a kind); each has its own material.

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderComponent.h"

#include <memory>

namespace engine {

class MeshRenderer final : public RenderComponent {
public:
    MeshRenderer() : RenderComponent(RenderKind::MeshRenderer) {}
    MeshRenderer(std::shared_ptr<const Mesh> m, Material mat) : RenderComponent(RenderKind::MeshRenderer), mesh(std::move(m)), material(mat) {}

    std::shared_ptr<const Mesh> mesh;
    Material material;
};

} // namespace engine
