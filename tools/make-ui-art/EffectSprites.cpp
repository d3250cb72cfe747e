// Light effects and the emblem.

#include "Art.h"
#include "Kit.h"

namespace uiart {
namespace {

// White throughout, with just the alpha varying; it reaches zero at radius 64, half the canvas, so
// the light does not end in a square edge.
SpriteArt Glow()
{
    SpriteArt s{"glow", Canvas(128, 128)};
    s.canvas.Fill(Circle({64, 64}, 64), Radial({64, 64}, 64,
                                                {{0, WithAlpha(white, 0.95f)},
                                                 {0.25f, WithAlpha(white, 0.6f)},
                                                 {0.55f, WithAlpha(white, 0.2f)},
                                                 {1, WithAlpha(white, 0)}}));
    return s;
}

// A glowing disc, later cut into the two halves that fly together when cars merge.
Canvas MergeDisc()
{
    Canvas c(160, 160);
    const Vec m{80, 80};
    // The first stop lies 0.55 * 80 = 44 pixels from the centre, beneath the 52-pixel disc painted
    // next, so no gap shows between disc and halo.
    c.Fill(Circle(m, 80), Radial(m, 80, {{0.55f, WithAlpha(Hex(0xffd34a), 0.7f)}, {0.75f, WithAlpha(Hex(0xff9a1f), 0.28f)},
                                         {1, WithAlpha(Hex(0xff8a1a), 0)}}));
    c.Fill(Circle(m, 52), Radial(m, 52, {{0, white}, {0.55f, Hex(0xfff6c2)}, {0.9f, Hex(0xffd64d)}, {1, Hex(0xffb42a)}}));
    c.Fill(Outline(Circle(m, 50), 3), WithAlpha(white, 0.8f));
    for (int k = 0; k < 8; ++k) {
        // The ray is modelled pointing straight up and turned about the centre. The extra 22.5
        // degrees keeps rays off the vertical line x = 80 where Half cuts the disc, so none is
        // split between the two sprites.
        const Shape ray = Rotate(Polygon({{77, 6}, {83, 6}, {81, 30}, {79, 30}}), m, 45.0f * static_cast<float>(k) + 22.5f);
        c.Fill(ray, WithAlpha(white, 0.55f), 1);
    }
    return c;
}

SpriteArt Half(const Canvas& disc, bool left)
{
    SpriteArt s{left ? "merge_half_left" : "merge_half_right", Canvas(80, 160)};
    // Shifting by -80 puts column 80 of the disc at column 0, so the two halves together hold the
    // full 160 columns without overlap.
    s.canvas.Draw(disc, left ? 0 : -80, 0);
    return s;
}

SpriteArt HitStar()
{
    SpriteArt s{"hit_star", Canvas(160, 160)};
    Canvas& c = s.canvas;
    const Vec m{80, 80};
    c.Fill(Circle(m, 80), Radial(m, 80, {{0, WithAlpha(Hex(0xfff3b0), 0.85f)}, {0.5f, WithAlpha(Hex(0xffc93a), 0.3f)},
                                         {1, WithAlpha(Hex(0xffa020), 0)}}));
    // Long and short spikes in turn, so the burst looks drawn by hand.
    std::vector<Vec> corners;
    for (int i = 0; i < 24; ++i) {
        // Corners are 15 degrees apart: odd ones are valleys, the others alternate between long
        // and short tips. So i = 0, 1, 2, 3 gives 76, 22, 52, 22, and 24 corners make six long and
        // six short spikes.
        const float r = i % 2 == 1 ? 22.0f : (i % 4 == 0 ? 76.0f : 52.0f);
        corners.push_back(Polar(m, r, -90 + 15.0f * static_cast<float>(i)));
    }
    const Shape burst = Polygon(corners);
    c.Fill(Grow(burst, 1.5f), WithAlpha(Hex(0xffa51f), 0.9f));
    c.Fill(burst, Radial(m, 76, {{0, white}, {0.3f, Hex(0xfffbe0)}, {0.7f, Hex(0xffe066)}, {1, Hex(0xffc21a)}}));
    c.Fill(Circle(m, 20), Radial(m, 20, {{0, white}, {1, WithAlpha(white, 0)}}));
    return s;
}

SpriteArt Spark()
{
    SpriteArt s{"fireworks_spark", Canvas(32, 32)};
    Canvas& c = s.canvas;
    const Vec m{16, 16};
    c.Fill(Circle(m, 16), Radial(m, 16, {{0, WithAlpha(white, 0.9f)}, {0.4f, WithAlpha(white, 0.35f)}, {1, WithAlpha(white, 0)}}));
    c.Fill(Star(m, 4, 15, 2.6f, -90), white);
    c.Fill(Circle(m, 3.5f), white);
    return s;
}

// The emblem: a zig-zag road through a round badge, a car racing on it.
SpriteArt Logo()
{
    SpriteArt s{"logo", Canvas(256, 256)};
    Canvas& c = s.canvas;
    // Centred 6 pixels above the middle: the badge ends at 122 + 116 = 238, which leaves 18 rows
    // for the shadow.
    const Vec m{128, 122};
    const Shape badge = Circle(m, 116);
    const Shape inner = Circle(m, 98);
    DropShadow(c, badge, 7, 5, 0.45f);
    c.Fill(Grow(badge, 2), palette::ink);
    c.Fill(badge, Linear({0, 6}, {0, 238}, {{0, Hex(0xfff07a)}, {0.5f, Hex(0xffb81c)}, {1, Hex(0xe36a0a)}}));
    Rim(c, badge, 1.5f, 4, WithAlpha(white, 0.7f));
    // Studs around the ring.
    for (int k = 0; k < 16; ++k) {
        // Radius 107 is midway between the inner disc's 98 and the badge's 116, so it has to
        // follow if either changes.
        const Vec p = Polar(m, 107, 11.25f + 22.5f * static_cast<float>(k));
        c.Fill(Circle(p + Vec{0, 1}, 3.2f), WithAlpha(Hex(0x8a3b06), 0.8f));
        c.Fill(Circle(p, 3), Hex(0xfff6c0));
    }
    c.Fill(Grow(inner, 4), palette::ink);
    c.Fill(inner, Radial({128, 80}, 140, {{0, Hex(0x5a8cff)}, {0.45f, Hex(0x3b45c6)}, {1, Hex(0x1c1d63)}}));

    // The road: the game's track running in two directions, turning at
    // corners, narrowing as it runs away into the distance.
    struct Point {
        Vec at;
        float width;
    };
    const std::vector<Point> road{{{128, 250}, 64}, {{76, 186}, 48}, {{150, 128}, 34}, {{100, 84}, 24}, {{146, 44}, 16}, {{118, 16}, 10}};
    const auto band = [&](float extra) {
        std::vector<Shape> parts;
        for (std::size_t i = 1; i < road.size(); ++i) {
            const Point a = road[i - 1], b = road[i];
            const Vec d = b.at - a.at;
            // Unit normal of the section, used to step half a width to either side. Neighbouring
            // points must differ, or this divides by a zero length.
            const Vec n = Vec{-d.y, d.x} * (1 / Length(d));
            const float wa = a.width / 2 + extra, wb = b.width / 2 + extra;
            parts.push_back(Polygon({a.at + n * wa, b.at + n * wb, b.at - n * wb, a.at - n * wa}));
            // Rounds the joint to the next section. The first point gets no disc, but at y = 250
            // it lies below the inner disc, which ends at 220, and is clipped away.
            parts.push_back(Circle(b.at, wb));
        }
        return Intersect(Union(std::move(parts)), inner);
    };
    c.Fill(Move(band(4), {0, 4}), WithAlpha(palette::shadow, 0.45f), 3);
    c.Fill(band(4), white);
    c.Fill(band(0), Vertical(20, 250, Hex(0x262955), Hex(0x3a3f70)));
    for (std::size_t i = 1; i < road.size(); ++i) {
        const Point a = road[i - 1], b = road[i];
        const float len = Length(b.at - a.at);
        for (float t = 0.12f; t < 0.85f; t += 0.3f) {
            const float k = Lerp(a.width, b.width, t) / 48;
            // Turns a dash of 13 * k pixels into a fraction of the section; the cap at 0.95 stops
            // it before the corner. In the first section at t = 0.12, k is about 1.29 and the
            // length 82.5, so the dash ends near 0.32.
            const Vec p0 = Lerp(a.at, b.at, t), p1 = Lerp(a.at, b.at, std::min(t + 13 * k / len, 0.95f));
            c.Fill(Intersect(Capsule(p0, p1, 5 * k), inner), Hex(0xffd43a));
        }
    }
    // A glint across the badge's glass.
    c.Fill(Intersect(inner, Subtract(Circle({128, 40}, 150), Circle({128, 56}, 150))), WithAlpha(white, 0.18f));

    // The car, leaning into a drift, with speed streaks behind it.
    const Vec pivot{128, 184};
    const Shape car = Rotate(CarShape(72, 134, 1.2f), pivot, -7);
    for (int k = 0; k < 3; ++k) {
        const float y = 170 + 11.0f * static_cast<float>(k);
        c.Fill(Intersect(Capsule({44.0f + 10.0f * static_cast<float>(k), y + 4}, {78, y}, 5), inner), WithAlpha(white, 0.8f));
    }
    c.Fill(Move(Grow(car, 5), {0, 5}), WithAlpha(palette::shadow, 0.55f), 3);
    c.Fill(Grow(car, 5), palette::ink);
    c.Fill(car, Vertical(164, 219, Hex(0xff7a6a), Hex(0xd9222e)));
    Rim(c, car, 1, 3, WithAlpha(white, 0.6f));
    // The hubs repeat CarShape's wheel centres by hand: x is 72 + 30 * 1.2 = 108 and 72 + 68 * 1.2
    // = 153.6, y is 134 + 66 * 1.2 = 213.2. They need the car's pivot and angle to stay on its
    // wheels.
    c.Fill(Rotate(Union(Circle({108, 213}, 5.5f), Circle({154, 213}, 5.5f)), pivot, -7), Hex(0xc9d0ea));
    // Twinkles.
    for (auto [p, size] : {std::pair{Vec{190, 78}, 13.0f}, std::pair{Vec{70, 70}, 9.0f}, std::pair{Vec{196, 150}, 7.0f}}) {
        c.Fill(Circle(p, size), Radial(p, size, {{0, WithAlpha(white, 0.45f)}, {1, clear}}));
        c.Fill(Star(p, 4, size, size * 0.22f), white);
    }
    return s;
}

} // namespace

void AddEffectSprites(std::vector<SpriteArt>& out)
{
    out.push_back(Glow());
    // Drawn once, so the two halves match along the cut.
    const Canvas disc = MergeDisc();
    out.push_back(Half(disc, true));
    out.push_back(Half(disc, false));
    out.push_back(HitStar());
    out.push_back(Spark());
    out.push_back(Logo());
}

} // namespace uiart
