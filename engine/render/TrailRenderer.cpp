#include "engine/render/TrailRenderer.h"

#include "engine/scene/Node.h"

namespace engine {

void TrailRenderer::Reserve()
{
    const int wanted = maxPoints < 2 ? 2 : maxPoints;
    if (wanted == capacity) return;
    // Keep the newest samples that fit.
    std::vector<Point> kept;
    kept.reserve(static_cast<std::size_t>(wanted));
    const int keep = count < wanted ? count : wanted;
    for (int i = count - keep; i < count; ++i) kept.push_back(PointAt(i));
    kept.resize(static_cast<std::size_t>(wanted));
    points = std::move(kept);
    capacity = wanted;
    first = 0;
    count = keep;
}

void TrailRenderer::Awake() { Reserve(); }

void TrailRenderer::Clear()
{
    first = 0;
    count = 0;
}

void TrailRenderer::Update(float dt)
{
    Reserve();
    for (int i = 0; i < count; ++i) points[static_cast<std::size_t>((first + i) % capacity)].age += dt;
    while (count > 0 && PointAt(0).age >= time) {
        first = (first + 1) % capacity;
        --count;
    }
    if (!emitting) return;
    const Vec3 here = GetNode().Position();
    if (count > 0 && (here - PointAt(count - 1).position).SqrLength() < minVertexDistance * minVertexDistance) return;
    if (count == capacity) {
        first = (first + 1) % capacity;
        --count;
    }
    points[static_cast<std::size_t>((first + count) % capacity)] = {here, 0};
    ++count;
}

} // namespace engine
