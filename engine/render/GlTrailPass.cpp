/*
 * Turns each visible trail into a triangle strip, with all strips packed into one vertex buffer,
 * and draws them one at a time. Build must run before Draw for each camera, since it replaces both
 * the vertices and the ranges that Draw looks up by the trail's index in the queue.
 */
#include "engine/render/GlTrailPass.h"

#include "engine/render/GlObjects.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

GlTrailPass::GlTrailPass()
{
    gl::GenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    // The attribute setup refers to this buffer by id, and later fills keep the id, so the vertex
    // array needs no further setup when the storage grows.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.Id());
    GlVertex::SetAttributes();
    glBindVertexArray(0);
    scratch.reserve(4096);
    ranges.reserve(32);
}

GlTrailPass::~GlTrailPass() { gl::DeleteVertexArrays(1, &vao); }

int GlTrailPass::Build(const RenderQueue& queue, const std::vector<bool>& visible, Vec3 cameraPosition)
{
    scratch.clear();
    ranges.clear();
    int drawable = 0;
    for (std::size_t t = 0; t < queue.trails.size(); ++t) {
        Range r{static_cast<int>(scratch.size()), 0};
        const TrailRenderer& trail = *queue.trails[t].component;
        const int samples = trail.PointCount();
        const bool head = trail.emitting;
        // While emitting, the node's present position is added as a last point of age 0, so the
        // ribbon reaches the node between samples. Three samples then give 4 points and 8
        // vertices.
        const int n = samples + (head ? 1 : 0);
        // A skipped trail still gets a range, with count 0, to keep the indices in step with the
        // queue. The time check also guards the division below.
        if (!visible[t] || n < 2 || trail.time <= 0) {
            ranges.push_back(r);
            continue;
        }
        const Mat4& w = queue.trails[t].world;
        const Vec3 nodePosition{w.m[12], w.m[13], w.m[14]};
        auto point = [&](int i) { return i < samples ? trail.PointAt(i).position : nodePosition; };
        auto age = [&](int i) { return i < samples ? trail.PointAt(i).age : 0.0f; };
        Vec3 side = Vec3::Right();
        for (int i = 0; i < n; ++i) {
            const Vec3 p = point(i);
            // Taken from the previous point to the next one; the two end points use their single
            // neighbour.
            const Vec3 tangent = point(i + 1 < n ? i + 1 : i) - point(i > 0 ? i - 1 : i);
            // In View alignment the width is perpendicular to both the trail and the line to the
            // camera, which turns the ribbon towards it. Otherwise it is perpendicular to the
            // trail's fixed normal.
            const Vec3 across = trail.alignment == TrailAlignment::View ? Cross(tangent, cameraPosition - p) : Cross(trail.normal, tangent);
            const Vec3 s = across.Normalized();
            // Coincident samples have no direction: keep the last good one.
            if (s.SqrLength() > 0) side = s;
            const float f = Clamp01(age(i) / trail.time);
            // Oldest sample first: f runs from about 1 down to 0 at the head.
            const float halfWidth = Lerp(trail.startWidth, trail.endWidth, f) * 0.5f;
            const Color c{Lerp(trail.startColor.r, trail.endColor.r, f), Lerp(trail.startColor.g, trail.endColor.g, f),
                          Lerp(trail.startColor.b, trail.endColor.b, f), Lerp(trail.startColor.a, trail.endColor.a, f)};
            GlVertex a, b;
            a.Set(p + side * halfWidth, trail.normal, {f, 0}, c);
            b.Set(p - side * halfWidth, trail.normal, {f, 1}, c);
            scratch.push_back(a);
            scratch.push_back(b);
        }
        r.count = static_cast<int>(scratch.size()) - r.first;
        ranges.push_back(r);
        ++drawable;
    }
    if (drawable) buffer.Fill(scratch.data(), scratch.size() * sizeof(GlVertex));
    return drawable;
}

void GlTrailPass::Draw(std::size_t trail) const
{
    const Range r = ranges[trail];
    // Four vertices are two points, the shortest ribbon there is.
    if (r.count < 4) return;
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, r.first, r.count);
    glBindVertexArray(0);
}

} // namespace engine
