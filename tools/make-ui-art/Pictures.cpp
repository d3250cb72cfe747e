// The loose pictures: gift boxes, the flying coin and full-screen backgrounds.

#include "Art.h"
#include "Kit.h"

namespace uiart {
namespace {

PictureArt Gift(const std::string& file, Rgba paper, Rgba ribbon)
{
    PictureArt p{"Texture/Gift/" + file, Canvas(128, 128)};
    DrawGift(p.canvas, {8, 6, 120, 118}, paper, ribbon);
    return p;
}

PictureArt Coin()
{
    PictureArt p{"Texture/UI/coin.png", Canvas(64, 64)};
    DrawCoin(p.canvas, {32, 31}, 28);
    return p;
}

// A garage seen from the door: a wall with lamps at the top, a floor with
// parking lines running away from the viewer, a pool of light in the middle.
PictureArt GarageBackground()
{
    constexpr float w = 320, h = 568, horizon = 150;
    PictureArt p{"Texture/UI/garage_bg.png", Canvas(320, 568)};
    Canvas& c = p.canvas;
    const Shape all = Rect({-1, -1, w + 1, h + 1});
    const Shape wall = Rect({-1, -1, w + 1, horizon});
    const Shape floor = Rect({-1, horizon, w + 1, h + 1});
    c.Fill(wall, Vertical(0, horizon, Hex(0x232464), Hex(0x2f3285)));
    // Wall panels.
    for (int k = 0; k < 4; ++k) {
        const float x = 8 + 78.0f * static_cast<float>(k);
        c.Fill(RoundRect({x, 46, x + 70, horizon - 14}, 6), WithAlpha(Hex(0x161650), 0.35f));
        c.Fill(Outline(RoundRect({x, 46, x + 70, horizon - 14}, 6), 1.5f), WithAlpha(white, 0.05f));
    }
    c.Fill(floor, Vertical(horizon, h, Hex(0x2a2c70), Hex(0x15163f)));

    // Parking lines: rays from a vanishing point above the screen, and
    // cross lines closer together towards the back.
    const Vec vanish{160, -260};
    for (int k = -3; k <= 4; ++k) {
        const float xb = 160 + (static_cast<float>(k) - 0.5f) * 150;
        const Vec bottom{xb, h + 10};
        const Vec top = Lerp(vanish, bottom, (horizon - vanish.y) / (h + 10 - vanish.y));
        const Shape ray = Polygon({{top.x - 0.8f, top.y}, {top.x + 0.8f, top.y}, {bottom.x + 3, bottom.y}, {bottom.x - 3, bottom.y}});
        c.Fill(Intersect(ray, floor), Vertical(horizon, h, WithAlpha(white, 0.04f), WithAlpha(white, 0.13f)));
    }
    for (float y : {176.0f, 218.0f, 282.0f, 380.0f, 530.0f}) {
        const float t = (y - horizon) / (h - horizon);
        c.Fill(Rect({-1, y, w + 1, y + 1 + 3 * t}), WithAlpha(white, 0.03f + 0.06f * t));
    }
    // Skirting between wall and floor.
    c.Fill(Rect({-1, horizon - 6, w + 1, horizon}), Vertical(horizon - 6, horizon, Hex(0x3a3e9a), Hex(0x1d1f55)));
    c.Fill(Rect({-1, horizon, w + 1, horizon + 3}), WithAlpha(Hex(0x0c0c30), 0.6f));

    // Lamps and the light they throw.
    for (float x : {80.0f, 240.0f}) {
        c.Fill(Polygon({{x - 16, 22}, {x + 16, 22}, {x + 70, horizon + 40}, {x - 70, horizon + 40}}),
               Vertical(22, horizon + 40, WithAlpha(Hex(0xbfd0ff), 0.16f), WithAlpha(Hex(0xbfd0ff), 0)), 12);
        c.Fill(RoundRect({x - 22, 12, x + 22, 22}, 5), Hex(0x14143f));
        c.Fill(RoundRect({x - 18, 18, x + 18, 24}, 3), Hex(0xf2f6ff));
        c.Fill(Circle({x, 22}, 40), Radial({x, 22}, 40, {{0, WithAlpha(Hex(0xdfe8ff), 0.35f)}, {1, clear}}));
    }
    c.Fill(floor, RadialOval({160, 340}, 230, 170, {{0, WithAlpha(Hex(0x8da4ff), 0.22f)}, {1, clear}}));
    // Darker corners keep the eye on the middle.
    c.Fill(all, RadialOval({160, 300}, 300, 420, {{0.55f, clear}, {1, WithAlpha(Hex(0x05051a), 0.55f)}}));
    return p;
}

PictureArt RaceSky()
{
    PictureArt p{"Texture/UI/race_sky.png", Canvas(64, 256)};
    p.canvas.Fill(Rect({-1, -1, 65, 257}),
                  Linear({0, 0}, {0, 256}, {{0, Hex(0x2f7ee8)}, {0.55f, Hex(0x7fc8ff)}, {0.85f, Hex(0xc9ecff)}, {1, Hex(0xeef9ff)}}));
    return p;
}

} // namespace

std::vector<PictureArt> MakePictures()
{
    std::vector<PictureArt> out;
    out.push_back(Gift("icon_gift_01.png", palette::red, palette::gold));
    out.push_back(Gift("icon_gift_02.png", palette::sky, Hex(0xff5fa8)));
    out.push_back(Coin());
    out.push_back(GarageBackground());
    out.push_back(RaceSky());
    return out;
}

} // namespace uiart
