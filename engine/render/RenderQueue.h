#pragma once
// The frame's active cameras (by depth), the light and the active drawables
// with their world matrices, read from the scene's group of live render
// components (attach order) rather than a walk over every node. The lists
// keep their storage between frames, so a warm collection allocates nothing.

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Scene;
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class TrailRenderer;

class RenderQueue {
public:
    struct CameraItem {
        const Camera* camera = nullptr;
        Vec3 position;
        Quat rotation;
    };
    template <typename T>
    struct Item {
        const T* component = nullptr;
        Mat4 world;
        int layer = 0;
    };

    RenderQueue();
    void Collect(const Scene& scene);

    std::vector<CameraItem> cameras; // lowest depth first; equal depths in attach order
    const Light* light = nullptr;
    Vec3 lightForward;
    std::vector<Item<MeshRenderer>> meshes;
    std::vector<Item<ParticleSystem>> particles;
    std::vector<Item<TrailRenderer>> trails;
};

} // namespace engine
