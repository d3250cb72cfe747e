/*
 * Keeps the trail's samples in a ring buffer, stamped with a clock of the trail's own. Each Update
 * fits the ring to maxPoints, expires samples from the oldest end and then may append the node's
 * position.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/scene/Node.h"

namespace engine {

void TrailRenderer::Reserve()
{
    const int wanted = maxPoints < 2 ? 2 : maxPoints;
    if (wanted == capacity) return;
    // Keep the newest samples that fit.
    std::vector<Sample> kept;
    kept.reserve(static_cast<std::size_t>(wanted));
    const int keep = count < wanted ? count : wanted;
    // With count 5 and wanted 3, i runs from 2 to 4. The indices wrap by the old capacity, so
    // capacity may change only after this loop.
    for (int i = count - keep; i < count; ++i) kept.push_back(points[static_cast<std::size_t>((first + i) % capacity)]);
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
    clock = 0;
}

void TrailRenderer::Update(float dt)
{
    Reserve();
    clock += dt;
    while (count > 0 && clock - points[static_cast<std::size_t>(first)].born >= time) {
        first = (first + 1) % capacity;
        --count;
    }
    if (count == 0) clock = 0; // keeps the clock small over a long session
    if (!emitting) return;
    const Vec3 here = GetNode().Position();
    if (count > 0 && (here - PointAt(count - 1).position).SqrLength() < minVertexDistance * minVertexDistance) return;
    // A full ring gives up its oldest sample: with capacity 4 and first 3, first becomes 0 and the
    // new sample lands in slot 3.
    if (count == capacity) {
        first = (first + 1) % capacity;
        --count;
    }
    points[static_cast<std::size_t>((first + count) % capacity)] = {here, clock};
    ++count;
}

} // namespace engine
