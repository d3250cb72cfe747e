#pragma once
// One walk over the scene per frame: the active cameras (by depth), the
// light and the active drawables with their world matrices. The lists keep
// their storage between frames, so a warm walk allocates nothing.

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Scene;
class Node;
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

    std::vector<CameraItem> cameras; // lowest depth first; equal depths in scene order
    const Light* light = nullptr;
    Vec3 lightForward;
    std::vector<Item<MeshRenderer>> meshes;
    std::vector<Item<ParticleSystem>> particles;
    std::vector<Item<TrailRenderer>> trails;

private:
    void Walk(const Node& node, const Mat4& parentWorld);
};

} // namespace engine
