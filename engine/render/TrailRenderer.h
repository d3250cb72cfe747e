#pragma once
// A ribbon left behind a moving node: tyre marks on the road, a nitro tail.
// The node's world position is sampled every frame step (scaled time); a
// sample lives `time` seconds. The ribbon faces the camera, or lies across a
// fixed normal (Normal alignment with normal = up: flat on the road). Room
// for maxPoints samples is reserved up front.

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/RenderComponent.h"

#include <vector>

namespace engine {

enum class TrailAlignment { View, Normal };

class TrailRenderer final : public RenderComponent {
public:
    struct Point {
        Vec3 position;
        float age = 0;
    };

    TrailRenderer() : RenderComponent(RenderKind::TrailRenderer) {}

    float time = 1;
    // A new sample is kept once the node has moved this far from the last.
    float minVertexDistance = 0.1f;
    float startWidth = 0.3f, endWidth = 0;
    Color startColor = Color::White(), endColor{1, 1, 1, 0};
    TrailAlignment alignment = TrailAlignment::View;
    Vec3 normal = Vec3::Up();
    // While false no samples are added; the ribbon fades out as the old ones expire.
    bool emitting = true;
    int maxPoints = 256;
    Material material{Color::White(), nullptr, false, BlendMode::Transparent, true};

    // Drops every sample (after a jump, so no streak joins the old place and the new).
    void Clear();
    // Samples oldest first; the ribbon also runs to the node's current position while emitting.
    int PointCount() const { return count; }
    Point PointAt(int i) const
    {
        const Sample& sample = points[static_cast<std::size_t>((first + i) % capacity)];
        return {sample.position, static_cast<float>(clock - sample.born)};
    }

protected:
    void Awake() override;
    void OnEnable() override { Clear(); }
    void Update(float dt) override;

private:
    void Reserve();

    // Birth times rather than ages: a step touches only the samples that
    // expire, not every one of them.
    struct Sample {
        Vec3 position;
        double born = 0;
    };
    std::vector<Sample> points; // ring buffer of `capacity`
    double clock = 0;
    int capacity = 0;
    int first = 0;
    int count = 0;
};

} // namespace engine
