/*
 * Turns a camera's node pose and lens settings into view and projection matrices, which
 * WorldToViewportPoint multiplies to place a world point.
 */
#include "engine/render/Camera.h"

#include "engine/scene/Node.h"

namespace engine {

Mat4 Camera::ViewMatrix() const { return Mat4::View(GetNode().Position(), GetNode().Rotation()); }

Mat4 Camera::ProjectionMatrix(float aspect) const
{
    // Written as a negation so that NaN, like zero and negatives, falls back to 1.
    if (!(aspect > 0)) aspect = 1;
    if (projection == Projection::Perspective) return Mat4::Perspective(fieldOfView, aspect, nearClip, farClip);
    const float h = orthographicSize;
    return Mat4::Orthographic(-h * aspect, h * aspect, -h, h, nearClip, farClip);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world, float aspect) const
{
    const Vec3 ndc = (ProjectionMatrix(aspect) * ViewMatrix()).TransformPoint(world);
    // Projected depth is no plain distance, so z is taken in camera space.
    const Vec3 local = GetNode().Rotation().Inverse() * (world - GetNode().Position());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, local.z};
}

} // namespace engine
