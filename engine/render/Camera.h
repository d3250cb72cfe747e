#pragma once
// A view of the scene. Every active camera draws, lowest depth first, the
// drawables whose node layer is in its culling mask, into the screen or into
// a target picture (which the UI can then show, e.g. the garage's car model).
// The camera looks along its node's forward (+Z) with +Y up; node scale is ignored.

#include "engine/core/Math.h"
#include "engine/graphics/Image.h"
#include "engine/render/RenderComponent.h"
#include "engine/scene/Layers.h"

namespace engine {

enum class Projection { Perspective, Orthographic };

enum class CameraClear {
    SolidColor, // colour and depth, to backgroundColor
    DepthOnly,  // keep what earlier cameras drew, start depth afresh
    Nothing
};

// Whether the camera would also produce a depth picture for effects that
// sample scene depth. Nothing in this renderer samples one, so it is state only.
enum class DepthTextureMode { None, Depth };

// Part of the target a camera draws into, as fractions of its size, origin bottom-left.
struct ViewportRect {
    float x = 0, y = 0, w = 1, h = 1;
};

// Behind everything a camera that clears to a colour draws: a sky that
// runs from `bottom` to `top` up the view and, far below, a field of tiles
// that drifts at a fraction of the camera's own motion, which gives a flat
// orthographic view depth. It fills only the pixels the opaque meshes left.
struct CameraBackdrop {
    bool enabled = false;
    Color top{0.36f, 0.62f, 0.92f, 1};
    Color bottom{0.72f, 0.87f, 0.98f, 1};
    // The tiles' colour; alpha is how strongly they show at the bottom of the
    // view (they fade out into the sky towards the top).
    Color tiles{0, 0, 0, 0};
    // The tile pitch, in world units at the camera's scale.
    float tileSize = 7;
    // How far the tiles move for a unit the camera moves (0 stands still, 1 moves with the track).
    float parallax = 0.3f;
};

class Camera final : public RenderComponent {
public:
    Camera() : RenderComponent(RenderKind::Camera) {}

    Projection projection = Projection::Perspective;
    // Vertical, in degrees.
    float fieldOfView = 60;
    // Half the visible height in world units.
    float orthographicSize = 5;
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;
    unsigned cullingMask = Layers::Everything;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    ViewportRect rect;
    CameraBackdrop backdrop;
    // Draw into this picture instead of the screen. Its width and height set
    // the size; its pixels are not touched (the GPU copy is the picture), and
    // a UI quad naming it shows what this camera drew.
    const Image* targetTexture = nullptr;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;

    bool CullsLayer(int layer) const { return layer < 0 || layer > 31 || !(cullingMask & Layers::Mask(layer)); }
    Mat4 ViewMatrix() const;
    // aspect = viewport width / height.
    Mat4 ProjectionMatrix(float aspect) const;
    // Where a world point lands: x, y in 0..1 of the viewport (origin
    // bottom-left), z the distance in front of the camera.
    Vec3 WorldToViewportPoint(Vec3 world, float aspect) const;
};

} // namespace engine
