#pragma once
// An image: a sprite (or a whole picture, or nothing: a plain colour
// rectangle) drawn in the node's rectangle with a tint. Sliced images
// stretch the sprite's middle and keep its nine-slice border at one canvas
// unit per sprite pixel; filled images show only fillAmount of it, cut
// horizontally, vertically or like a clock hand (radial 360).
//
// Named UiImage because engine::Image is the picture in memory.

#include "engine/graphics/Image.h"
#include "engine/gui/Graphic.h"

namespace engine {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// Where the fill starts. Horizontal: Left 0, Right 1. Vertical: Bottom 0,
// Top 1. Radial 360: Bottom 0, Right 1, Top 2, Left 3.
namespace fill_origin {
inline constexpr int Left = 0, Right = 1;
inline constexpr int Bottom = 0, Top = 1;
inline constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
} // namespace fill_origin

class UiImage : public Graphic {
public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    // Radial fills sweep clockwise as seen on screen.
    bool fillClockwise = true;
    // Simple and filled images keep the sprite's aspect ratio inside the
    // rectangle, placed by the pivot.
    bool preserveAspect = false;
    // Sliced images draw their middle part.
    bool fillCenter = true;

    // The sprite is observed, not owned: atlases and sprite stores keep it.
    const Sprite* GetSprite() const { return sprite; }
    void SetSprite(const Sprite* value) { sprite = value; }
    // Shows a whole picture (a texture that is not in an atlas).
    void SetTexture(const Image* picture);

    float FillAmount() const { return fillAmount; }
    // Kept within 0..1.
    void SetFillAmount(float value) { fillAmount = Clamp01(value); }

    // Sizes the rectangle to the sprite's pixels.
    void SetNativeSize();

    void Populate(UiQuadSink& sink, const LayoutRect& rect) override;

private:
    const Sprite* sprite = nullptr;
    Sprite ownSprite;
    float fillAmount = 1;
};

} // namespace engine
