/*
 * Builds rotations and column-major matrices for a left-handed scene and converts between them.
 * Axis angles, Euler angles and look directions become quaternions, which TRS and View turn into
 * matrices; View also mirrors z, so its result suits the eye space that Perspective and
 * Orthographic expect. Nothing here keeps state between calls.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// Brings an angle into [0, 360): 725 becomes 5, and -90 stays -90 after fmod, then becomes 270.
float Wrap360(float degrees)
{
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod of a tiny negative number can round up to exactly 360.
    return d >= 360.0f ? 0.0f : d;
}

} // namespace

Quat Quat::AngleAxis(float degrees, Vec3 axis)
{
    const Vec3 a = axis.Normalized();
    // A rotation quaternion holds the sine and cosine of half the angle: 90 degrees about +Y gives
    // (0, 0.707, 0, 0.707).
    const float half = degrees * kDegToRad * 0.5f;
    const float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 degrees)
{
    // Applied to a vector: first Z, then X, then Y, so q = qy * qx * qz.
    return AngleAxis(degrees.y, Vec3::Up()) * AngleAxis(degrees.x, Vec3::Right()) * AngleAxis(degrees.z, Vec3::Forward());
}

Vec3 Quat::EulerAngles() const
{
    // Rotation matrix R = Ry * Rx * Rz; its entries give the angles back:
    // R[1][2] = -sin(x), R[0][2] = sin(y)cos(x), R[2][2] = cos(y)cos(x),
    // R[1][0] = cos(x)sin(z), R[1][1] = cos(x)cos(z).
    const float r12 = 2 * (y * z - w * x);
    // Rounding can push the entry slightly past 1, where asin would return NaN.
    const float sinX = std::clamp(-r12, -1.0f, 1.0f);
    float ex, ey, ez;
    // Near x = 90 or -90 degrees cos(x) tends to zero, leaving both atan2 calls with little but
    // rounding noise; the limit is reached about 0.26 degrees from the pole.
    if (std::fabs(sinX) < 0.99999f) {
        ex = std::asin(sinX);
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        // Looking straight up or down: z and y turn about the same axis, put it all in y.
        ex = sinX > 0 ? kPi / 2 : -kPi / 2;
        // These are -R[2][0] and R[0][0], which still hold the combined turn: Euler(90, 30, 10)
        // comes back as (90, 20, 0).
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up)
{
    const Vec3 f = forward.Normalized();
    // Normalized returns an exact zero vector for lengths up to 1e-5, so comparing with 0 is
    // enough here and below.
    if (f.SqrLength() == 0) return Identity();
    Vec3 r = Cross(up, f).Normalized();
    if (r.SqrLength() == 0) {
        // forward is parallel to up: any right axis will do.
        r = Cross(Vec3::Forward(), f).Normalized();
        // Reached when forward lies along the Z axis and up gives no direction either, so the
        // cross product with +Z vanishes too.
        if (r.SqrLength() == 0) r = Vec3::Right();
    }
    const Vec3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one quaternion component, chosen so that it is not near
    // zero. The identity has trace 3, so s = 4 and w = 1; a half turn about Y has trace -1 and m11
    // = 1, so s = 4 and y = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s)
{
    // The columns are the rotated axes, each scaled by its own factor, so a point is scaled first,
    // then rotated, then moved by t.
    const Vec3 cx = r * Vec3{1, 0, 0} * s.x;
    const Vec3 cy = r * Vec3{0, 1, 0} * s.y;
    const Vec3 cz = r * Vec3{0, 0, 1} * s.z;
    Mat4 out;
    out.m[0] = cx.x; out.m[1] = cx.y; out.m[2] = cx.z; out.m[3] = 0;
    out.m[4] = cy.x; out.m[5] = cy.y; out.m[6] = cy.z; out.m[7] = 0;
    out.m[8] = cz.x; out.m[9] = cz.y; out.m[10] = cz.z; out.m[11] = 0;
    out.m[12] = t.x; out.m[13] = t.y; out.m[14] = t.z; out.m[15] = 1;
    return out;
}

Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ)
{
    const float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
    Mat4 out;
    // A default Mat4 is the identity, and m[15] must be 0 here so that w becomes -z alone.
    std::fill(std::begin(out.m), std::end(out.m), 0.0f);
    out.m[0] = f / aspect;
    out.m[5] = f;
    out.m[10] = (farZ + nearZ) / (nearZ - farZ);
    out.m[11] = -1;
    // Together with m[10] this maps z = -nearZ to -1 and z = -farZ to 1 after the division by w.
    out.m[14] = 2 * farZ * nearZ / (nearZ - farZ);
    return out;
}

Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Mat4 out;
    out.m[0] = 2 / (right - left);
    out.m[5] = 2 / (top - bottom);
    out.m[10] = -2 / (farZ - nearZ);
    out.m[12] = -(right + left) / (right - left);
    out.m[13] = -(top + bottom) / (top - bottom);
    out.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return out;
}

Mat4 Mat4::View(Vec3 eye, Quat rotation)
{
    // The scene is left-handed (x right, y up, z forward, like the screen a
    // player sees) while GL eye space looks down -z. Undo the camera's own
    // transform, then mirror z. The mirror flips triangle winding, which the
    // renderer accounts for when it sets the front face.
    const Quat inv = rotation.Inverse();
    // The inverse of rotating and then moving by eye is to move by -eye and then rotate back,
    // hence the rotated -eye as translation.
    Mat4 out = TRS(inv * (-eye), inv, Vec3::One());
    // Negates the whole z row, translation included: a point 5 units ahead of the camera ends at z
    // = -5.
    for (int c = 0; c < 4; ++c) out.m[c * 4 + 2] = -out.m[c * 4 + 2];
    return out;
}

Mat4 Mat4::operator*(const Mat4& o) const
{
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            // Row r of this times column c of o, so the product applies o first and then this.
            for (int k = 0; k < 4; ++k) sum += m[k * 4 + r] * o.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    return out;
}

Vec3 Mat4::TransformPoint(Vec3 p) const
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return w != 0 && w != 1 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
}

Vec3 Mat4::TransformVector(Vec3 v) const
{
    // Leaves out m[12] to m[14], so translation has no effect while rotation and scale do.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z, m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::Inverse() const
{
    // General 4x4 inverse by cofactors.
    const float* a = m;
    Mat4 inv;
    float* o = inv.m;
    o[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    o[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    o[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    o[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    o[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    o[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    o[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    o[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    o[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    o[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    o[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    o[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    o[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    o[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    o[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    o[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The first column of a times the first row of inv gives the determinant, reusing cofactors
    // already computed.
    float det = a[0] * o[0] + a[1] * o[4] + a[2] * o[8] + a[3] * o[12];
    // A singular matrix has no inverse, and dividing by a zero det would fill the result with
    // infinities or NaN.
    if (det == 0) return Identity();
    det = 1.0f / det;
    for (float& v : inv.m) v *= det;
    return inv;
}

} // namespace engine
