/*
 * Turns the scene's render components into flat lists for one frame. A single pass switches on
 * each component's kind and stores a pointer to it beside its node's transform, then the cameras
 * are put in depth order. The pointers are borrowed, so the lists hold good only while those
 * components live.
 */
#include "engine/render/RenderQueue.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Scene.h"

#include <utility>

namespace engine {

RenderQueue::RenderQueue()
{
    cameras.reserve(8);
    meshes.reserve(1024);
    particles.reserve(32);
    trails.reserve(32);
}

void RenderQueue::Collect(const Scene& scene)
{
    cameras.clear();
    meshes.clear();
    particles.clear();
    trails.clear();
    light = nullptr;
    for (const Component* c : scene.Group(RenderComponent::kFamily)) {
        // Unchecked downcast: it relies on the kFamily group holding nothing but RenderComponents,
        // just as the casts below rely on Kind() matching the class.
        const auto& rc = *static_cast<const RenderComponent*>(c);
        const Node& node = rc.GetNode();
        switch (rc.Kind()) {
        case RenderKind::Camera:
            cameras.push_back({static_cast<const Camera*>(&rc), node.Position(), node.Rotation()});
            break;
        case RenderKind::Light:
            // The first light in the group wins and later ones are ignored. With no light,
            // lightForward keeps its value from an earlier frame, so test light before using it.
            if (!light) {
                light = static_cast<const Light*>(&rc);
                lightForward = node.Forward();
            }
            break;
        case RenderKind::MeshRenderer:
            meshes.push_back({static_cast<const MeshRenderer*>(&rc), node.LocalToWorld(), node.Layer()});
            break;
        case RenderKind::ParticleSystem:
            particles.push_back({static_cast<const ParticleSystem*>(&rc), node.LocalToWorld(), node.Layer()});
            break;
        case RenderKind::TrailRenderer:
            trails.push_back({static_cast<const TrailRenderer*>(&rc), node.LocalToWorld(), node.Layer()});
            break;
        }
    }
    // Insertion sort: stable (equal depths keep attach order), and unlike
    // stable_sort it needs no buffer; there are only a handful of cameras.
    for (std::size_t i = 1; i < cameras.size(); ++i)
        for (std::size_t j = i; j > 0 && cameras[j].camera->depth < cameras[j - 1].camera->depth; --j) std::swap(cameras[j], cameras[j - 1]);
}

} // namespace engine
