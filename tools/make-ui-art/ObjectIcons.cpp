// Coloured objects: each has its own colours, a dark outline, a shine.

#include "Art.h"
#include "Kit.h"

namespace uiart {
namespace {

// Side in pixels of the square canvas that Icon() uses by default. The drawings use absolute
// coordinates made for this size, so changing it alone would crop or pad them, not scale them.
constexpr int iconSize = 96;

// A small four-pointed twinkle.
void Twinkle(Canvas& c, Vec at, float size, float alpha = 1)
{
    // The glow has faded to nothing at its own edge, so the circle leaves no visible ring around
    // the star.
    c.Fill(Circle(at, size * 0.9f), Radial(at, size * 0.9f, {{0, WithAlpha(white, 0.5f * alpha)}, {1, clear}}));
    c.Fill(Star(at, 4, size, size * 0.22f, -90), WithAlpha(white, alpha));
}

// Outline and facets are built from the same named corners, so neighbouring facets share exact
// edges and moving one corner keeps the gem closed.
void Diamond(Canvas& c)
{
    const Vec t0{28, 22}, t1{68, 22}, l{12, 40}, r{84, 40}, b{48, 84}, m0{38, 40}, m1{58, 40};
    const Shape gem = Polygon({t0, t1, r, b, l});
    // The shadow is the silhouette grown by the outline width and dropped 3 pixels. It has to come
    // first, because the later layers cover all but the sliver below. The lowest corner at y 84
    // puts its edge at 84 + 4 + 3 = 91, still on the canvas.
    c.Fill(Move(Grow(gem, 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    // The six facets tile the ungrown gem exactly, so just the 4 added pixels of this dark layer
    // stay visible as the border.
    c.Fill(Grow(gem, 4), Hex(0x0e2a6e));
    const auto facet = [&](std::vector<Vec> pts, Rgba color) { c.Fill(Polygon(std::move(pts)), color); };
    facet({t0, m0, l}, Hex(0x8fe9ff));
    facet({t0, t1, m1, m0}, Hex(0xd6f8ff));
    facet({t1, r, m1}, Hex(0x4cc3fb));
    facet({l, m0, b}, Hex(0x3fb6f8));
    facet({m0, m1, b}, Hex(0x7fdcff));
    facet({m1, r, b}, Hex(0x1f78d6));
    // Thin light seams between the facets.
    const Rgba seam = WithAlpha(white, 0.45f);
    // The capsules have round ends that would poke over the dark border, so each is cut to the
    // gem. The one from l to r also passes through m0 and m1, since all four lie at y 40.
    for (auto [a, z] : {std::pair{m0, b}, std::pair{m1, b}, std::pair{l, r}, std::pair{t0, m0}, std::pair{t1, m1}})
        c.Fill(Intersect(Capsule(a, z, 1.4f), gem), seam);
    Twinkle(c, {66, 24}, 12);
}

void Energy(Canvas& c)
{
    // Growing by 2 thickens the bolt and also rounds its outward corners, because points at a
    // fixed distance from a corner form an arc.
    const Shape bolt = Grow(Polygon({{58, 10}, {22, 54}, {44, 54}, {36, 86}, {74, 38}, {52, 38}, {62, 10}}), 2);
    c.Fill(Move(Grow(bolt, 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, bolt, Vertical(10, 86, Hex(0xfff27a), Hex(0xffa40f)), Hex(0x7a2e0a), 4);
    // A streak down the upper left edge. It starts from the bolt's own top corner, and the
    // intersection keeps it off the outline.
    c.Fill(Intersect(bolt, Polygon({{58, 10}, {30, 50}, {38, 50}, {62, 14}})), WithAlpha(white, 0.55f));
}

void Lock(Canvas& c)
{
    // A ring 9 wide, centred on the rectangle's edge, of which the half plane keeps the part above
    // y 50. The open ends sit behind the body, whose top is at 42, so the shackle must be drawn
    // before it.
    const Shape shackle = Intersect(Outline(RoundRect({30, 14, 66, 64}, 18), 9), HalfPlane({0, 50}, {0, -1}));
    const Shape body = RoundRect({20, 42, 76, 84}, 11);
    // One shadow for the union: two translucent shadows would show a darker patch where the parts
    // overlap.
    c.Fill(Move(Grow(Union(shackle, body), 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, shackle, Vertical(14, 50, Hex(0xf1f4ff), Hex(0x98a2c4)), Hex(0x262a52), 4);
    Solid(c, body, Vertical(42, 84, Hex(0xffdf5a), Hex(0xf39a10)), Hex(0x7a2e0a), 4);
    Rim(c, body, 1, 3, WithAlpha(white, 0.6f));
    // Subtracting a copy lifted by 5 leaves the part of the body the copy misses, a darker band
    // along the bottom from about y 79 to 84.
    c.Fill(Subtract(body, Move(body, {0, -5})), WithAlpha(Hex(0xd0700a), 0.8f));
    // The slot starts at y 59 after growing and the circle ends at 64.5, so the two overlap and
    // read as one keyhole.
    const Shape hole = Union(Circle({48, 58}, 6.5f), Grow(Polygon({{45, 60}, {51, 60}, {53, 72}, {43, 72}}), 1));
    c.Fill(hole, Hex(0x6a2a08));
}

void Bin(Canvas& c)
{
    const Shape handle = Outline(RoundRect({37, 12, 59, 26}, 5), 5);
    const Shape lid = RoundRect({17, 22, 79, 32}, 4);
    // Tapers from 46 wide at the top to 36 at the bottom before growing by 3 on each side.
    const Shape can = Grow(Polygon({{25, 36}, {71, 36}, {66, 82}, {30, 82}}), 3);
    // The handle goes in uncut here. Its lower edge reaches y 28.5, which is within the lid's 22
    // to 32, so the silhouette is the same as with the cut handle.
    c.Fill(Move(Grow(Union({handle, lid, can}), 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    const Rgba outline = palette::ink;
    // Cut at y 24, just below the lid's top edge at 22. The lid is filled last and hides the open
    // ends.
    Solid(c, Intersect(handle, HalfPlane({0, 24}, {0, -1})), Hex(0xcfd6ee), outline, 4);
    Solid(c, can, Vertical(36, 84, Hex(0xe9eefc), Hex(0x98a3c7)), outline, 4);
    Solid(c, lid, Vertical(22, 32, Hex(0xffffff), Hex(0xb9c2e0)), outline, 4);
    for (float x : {38.0f, 48.0f, 58.0f}) c.Fill(Capsule({x, 45}, {x, 72}, 5), Hex(0x7c86ad));
    Rim(c, lid, 0.5f, 2, WithAlpha(white, 0.9f));
}

// The parts are laid out in upright coordinates and pass through R or T just before filling. Back
// to front the order is flame, fins, hull, then the details on the hull.
void Rocket(Canvas& c)
{
    const Vec centre{48, 50};
    // R places shapes and T places points for gradients. Both scale by 1.06 about the centre, turn
    // by 45 degrees and shift by (3, -1), and they must stay in step or the shading slides off the
    // shapes. The centre (48, 50), for example, lands on (51, 49) in both.
    const auto R = [&](const Shape& s) { return Move(Rotate(Scale(s, centre, 1.06f), centre, 45), {3, -1}); };
    const auto T = [&](Vec p) { return RotateAround(centre + (p - centre) * 1.06f, centre, 45) + Vec{3, -1}; };
    // Built upright, then tipped to fly up and to the right.
    const Shape hull = Intersect(Intersect(Circle({48 + 31, 44}, 47), Circle({48 - 31, 44}, 47)), HalfPlane({0, 70}, {0, -1}));
    const Shape finL = Grow(Polygon({{37, 48}, {22, 68}, {24, 80}, {38, 70}}), 2.5f);
    // Mirroring about x 48 sends x to 96 - x, so the fin corner at 22 reappears at 74 and the fins
    // stay symmetric.
    const Shape finR = MirrorX(finL, 48);
    // The round part reaches up to y 67, above the hull's cut at 70, so the hull drawn over it
    // leaves no gap at the nozzle.
    const Shape flame = SmoothUnion(Circle({48, 76}, 9), Polygon({{40, 76}, {48, 100}, {56, 76}}), 5);
    c.Fill(Move(Grow(R(Union({hull, finL, finR, flame})), 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, R(flame), Radial(T({48, 74}), 24, {{0, Hex(0xfff6a0)}, {1, Hex(0xff7a1a)}}),
          Hex(0x8a2a0a), 3);
    Solid(c, R(Union(finL, finR)), Hex(0xe8333a), Hex(0x5c0d1c), 4);
    // The hull is where two circles of radius 47 overlap. With centres at x 17 and 79 they share x
    // 32 to 64, so it is 32 wide at y 44 and comes to a point at about y 9.
    const Shape body = R(hull);
    // The gradient runs across the hull. Its end points share one y before the turn, so position
    // along the hull does not change the colour.
    Solid(c, body, Linear(T({34, 0}), T({62, 0}),
                          {{0, white}, {0.55f, Hex(0xe4e9f7)}, {1, Hex(0x9ea8cc)}}),
          palette::ink, 4);
    c.Fill(Intersect(body, R(HalfPlane({0, 30}, {0, -1}))), Linear(T({36, 0}), T({60, 0}),
                                                                 {{0, Hex(0xff7a6e)}, {1, Hex(0xc9232e)}}));
    // Covers y 29 to 32 and so hides the colour change of the nose at y 30. The strip is far wider
    // than the hull and is trimmed to it.
    c.Fill(Intersect(body, R(Rect({0, 29, 96, 32}))), palette::ink);
    // The dark disc is 3 larger in radius than the glass drawn over it, which leaves a window
    // frame of that width.
    c.Fill(R(Circle({48, 46}, 10)), palette::ink);
    c.Fill(R(Circle({48, 46}, 7)), Radial(T({45, 43}), 9, {{0, Hex(0xc8f3ff)}, {1, Hex(0x2ea4f5)}}));
    c.Fill(R(Circle({45.5f, 43.5f}, 2.2f)), WithAlpha(white, 0.95f));
}

// A white cartoon glove pointing up.
void Hand(Canvas& c)
{
    // A width of 20 means round ends of radius 10, so the finger spans y 6 to 68 and runs 20
    // pixels into the fist.
    const Shape finger = Capsule({46, 16}, {46, 58}, 20);
    const Shape fist = RoundRect({34, 48, 84, 92}, 16);
    const Shape thumb = Capsule({44, 74}, {30, 62}, 16);
    const Shape cuff = RoundRect({38, 86, 82, 104}, 6);
    // Joining finger, fist and thumb before Solid() gives them one common outline, with no dark
    // lines where they meet.
    const Shape hand = Union({finger, fist, thumb});
    const Rgba outline = palette::ink;
    c.Fill(Move(Grow(Union(hand, cuff), 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    // The cuff stays out of the union to keep its own colour and edge, and is drawn first so that
    // the hand overlaps it.
    Solid(c, cuff, Vertical(86, 104, Hex(0xe4e9f7), Hex(0xaab3d3)), outline, 4);
    Solid(c, hand, Vertical(10, 96, white, Hex(0xe0e6f6)), outline, 4);
    // Folded fingers and the knuckle lines.
    for (float y : {60.0f, 71.0f, 82.0f}) c.Fill(Capsule({60, y}, {80, y}, 2.5f), WithAlpha(outline, 0.55f));
    c.Fill(Capsule({46, 82}, {54, 76}, 2.5f), WithAlpha(outline, 0.4f));
    // The copy is moved right by 3, so what remains is a thin shaded strip along the left-facing
    // edges.
    c.Fill(Subtract(hand, Move(hand, {3, 0})), WithAlpha(Hex(0xc3cbe6), 0.9f));
    Rim(c, finger, 3, 3, WithAlpha(white, 0.9f));
}

// Builds a flame standing on base, its tip 84 * k above and its round bottom 2 * k below. The
// blend widths scale with k too, so a smaller flame keeps the same outline.
Shape Flame(Vec base, float k)
{
    // Maps flame coordinates, with base as the origin and negative y pointing up, to canvas
    // coordinates.
    const auto P = [&](float x, float y) { return Vec{base.x + x * k, base.y + y * k}; };
    const Shape body = SmoothUnion(Circle(P(0, -22), 24 * k), Polygon({P(-22, -30), P(2, -84), P(22, -30)}), 14 * k);
    const Shape lickL = SmoothUnion(Circle(P(-12, -24), 12 * k), Polygon({P(-22, -28), P(-26, -58), P(-6, -32)}), 8 * k);
    const Shape lickR = SmoothUnion(Circle(P(12, -22), 12 * k), Polygon({P(6, -30), P(24, -52), P(22, -22)}), 8 * k);
    return SmoothUnion(SmoothUnion(body, lickL, 6 * k), lickR, 6 * k);
}

void Nitro(Canvas& c)
{
    const Vec base{48, 88};
    const Shape outer = Flame(base, 1);
    c.Fill(Move(Grow(outer, 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, outer, Vertical(8, 88, Hex(0xffb02e), Hex(0xf0402a)), Hex(0x6e1208), 4);
    // Each inner flame is smaller and starts 2 pixels higher, so it nests in the one before. The
    // tips come out at about y 4, 29 and 52, the bottoms at about 90, 87 and 85.
    c.Fill(Flame({48, 86}, 0.68f), Vertical(30, 86, Hex(0xfff07a), Hex(0xffa21a)));
    c.Fill(Flame({48, 84}, 0.38f), Vertical(50, 84, white, Hex(0xfff4b8)));
}

void StarIcon(Canvas& c)
{
    // The growth rounds the five tips and moves them from 38 to 41.5 away from the centre.
    const Shape star = Grow(Star({48, 51}, 5, 38, 17), 3.5f);
    c.Fill(Move(Grow(star, 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, star, Vertical(10, 90, Hex(0xfff27a), Hex(0xffa20f)), Hex(0x7a2e0a), 4);
    c.Fill(Subtract(star, Move(star, {0, -5})), WithAlpha(Hex(0xe5780a), 0.85f));
    Rim(c, star, 2, 4, WithAlpha(white, 0.7f));
    // Shrinks the ungrown star by 6, which is 9.5 inside the visible edge, and keeps the part
    // above y 44 as a soft sheen.
    c.Fill(Intersect(Grow(Star({48, 51}, 5, 38, 17), -6), HalfPlane({0, 44}, {0, -1})), WithAlpha(white, 0.25f));
}

void Check(Canvas& c)
{
    // Two capsules sharing the point (40, 68), so both the bend and the ends are round.
    const Shape tick = Polyline({{22, 50}, {40, 68}, {74, 28}}, 17);
    c.Fill(Move(Grow(tick, 4), {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    Solid(c, tick, Vertical(20, 80, Hex(0xa8f25e), Hex(0x3fb822)), Hex(0x134a14), 4);
    Rim(c, tick, 1.5f, 3, WithAlpha(white, 0.6f));
}

// Runs draw on a new square canvas and returns it under the given name. The size must suit the
// fixed coordinates inside draw.
SpriteArt Icon(const std::string& name, void (*draw)(Canvas&), int size = iconSize)
{
    SpriteArt s{name, Canvas(size, size)};
    draw(s.canvas);
    return s;
}

} // namespace

// Sizes are fractions of r, so the 96 pixel icon and the smaller loose picture get the same coin.
// Nothing is fitted to the canvas: the caller leaves room for r around the centre and a little
// more below for the shadow.
void DrawCoin(Canvas& c, Vec centre, float r)
{
    const Shape disc = Circle(centre, r);
    const Shape face = Circle(centre, r * 0.76f);
    c.Fill(Move(disc, {0, r * 0.06f}), WithAlpha(palette::shadow, 0.35f), r * 0.05f);
    c.Fill(disc, Hex(0x7a3a06));
    // Leaves 0.09 r of the dark disc showing as the outline, 3.6 pixels when r is 40.
    const Shape rim = Circle(centre, r - r * 0.09f);
    c.Fill(rim, Linear({centre.x, centre.y - r}, {centre.x, centre.y + r},
                       {{0, Hex(0xfff08a)}, {0.5f, Hex(0xffc21a)}, {1, Hex(0xe0760a)}}));
    // The face sits lower than the rim: dark edge on top, light below.
    c.Fill(Grow(face, r * 0.05f), Linear({centre.x, centre.y - r}, {centre.x, centre.y + r}, {{0, Hex(0xc2620a)}, {1, Hex(0xfff3a0)}}));
    // The gradient spans the whole coin, not the face. The face therefore shows its middle part,
    // from t 0.12 at the top to 0.88 at the bottom.
    c.Fill(face, Linear({centre.x, centre.y - r}, {centre.x, centre.y + r}, {{0, Hex(0xffd43a)}, {1, Hex(0xffa515)}}));
    const Shape star = Grow(Star(centre + Vec{0, r * 0.03f}, 5, r * 0.44f, r * 0.2f), r * 0.04f);
    // The pale copy sits slightly lower and is then mostly covered by the darker star. What
    // remains is a light lower edge that makes the star look pressed in.
    c.Fill(Move(star, {0, r * 0.05f}), WithAlpha(Hex(0xfff6b0), 0.9f));
    c.Fill(star, Hex(0xe58a0c));
    // A diagonal shine across the disc.
    const Shape band = Rotate(Rect({centre.x - r * 0.55f, centre.y - r * 1.2f, centre.x - r * 0.25f, centre.y + r * 1.2f}), centre, 35);
    // Trimmed to the rim and not the disc, so the shine stays off the dark outline. The strip
    // reaches 1.2 r each way and its ends fall outside the circle even after the turn.
    c.Fill(Intersect(band, rim), WithAlpha(white, 0.35f));
    const Shape thin = Rotate(Rect({centre.x - r * 0.14f, centre.y - r * 1.2f, centre.x - r * 0.04f, centre.y + r * 1.2f}), centre, 35);
    c.Fill(Intersect(thin, rim), WithAlpha(white, 0.25f));
    Rim(c, rim, 0, r * 0.05f, WithAlpha(white, 0.6f));
    Twinkle(c, centre + Vec{r * 0.5f, -r * 0.55f}, r * 0.3f);
}

// Offsets are fractions of the box width, measured down from its top, while the body's lower edge
// follows the box's bottom. The proportions are therefore meant for a roughly square box.
void DrawGift(Canvas& c, Box box, Rgba paper, Rgba ribbon)
{
    const float w = box.Width(), x0 = box.x0, y0 = box.y0, cx = box.Centre().x;
    const Rgba outline = Shade(paper, -0.72f);
    const Rgba ribbonOutline = Shade(ribbon, -0.7f);
    const Box bodyBox{x0 + 0.12f * w, y0 + 0.48f * w, box.x1 - 0.12f * w, box.y1 - 0.05f * w};
    // The lid sticks out 0.06 w past the body on each side and overlaps it by 0.06 w, which hides
    // the body's top edge once the lid is drawn over it.
    const Box lidBox{x0 + 0.06f * w, y0 + 0.34f * w, box.x1 - 0.06f * w, y0 + 0.54f * w};
    const Shape body = RoundRect(bodyBox, 0.05f * w);
    const Shape lid = RoundRect(lidBox, 0.05f * w);
    // The outline follows the size but stops thinning at 2.5 pixels, which takes effect below a
    // width of about 71.
    const float ow = std::max(2.5f, 0.035f * w);

    // The bow: two loops tilted outwards and two tails, a knot in the middle.
    const Vec knot{cx, lidBox.y0 - 0.01f * w};
    // side is -1 or 1 and flips both the offset and the tilt, which makes the two loops mirror
    // images.
    const auto loop = [&](float side) {
        const Vec centre{cx + side * 0.17f * w, knot.y - 0.09f * w};
        return Rotate(Ellipse(centre, 0.17f * w, 0.11f * w), centre, side * -28);
    };
    const auto hole = [&](float side) {
        const Vec centre{cx + side * 0.15f * w, knot.y - 0.085f * w};
        return Rotate(Ellipse(centre, 0.08f * w, 0.04f * w), centre, side * -28);
    };
    const Shape loops = Union(loop(-1), loop(1));
    const Shape all = Union({body, lid, loops});
    c.Fill(Move(Grow(all, ow), {0, 0.04f * w}), WithAlpha(palette::shadow, 0.35f), 0.03f * w);

    Solid(c, loops, Vertical(knot.y - 0.22f * w, knot.y, Shade(ribbon, 0.25f), ribbon), ribbonOutline, ow);
    c.Fill(Union(hole(-1), hole(1)), Shade(ribbon, -0.35f));

    Solid(c, body, Vertical(bodyBox.y0, bodyBox.y1, paper, Shade(paper, -0.25f)), outline, ow);
    c.Fill(Intersect(body, Rect({x0, bodyBox.y0, box.x1, bodyBox.y0 + 0.07f * w})), WithAlpha(Shade(paper, -0.45f), 0.8f));
    const Shape bandBody = Intersect(body, Rect({cx - 0.09f * w, bodyBox.y0, cx + 0.09f * w, bodyBox.y1}));
    c.Fill(bandBody, Vertical(bodyBox.y0, bodyBox.y1, ribbon, Shade(ribbon, -0.2f)));
    // The rectangle extends 2 pixels past the body at both ends, so the horizontal strokes of its
    // outline are trimmed away and just the two lines beside the ribbon remain.
    c.Fill(Intersect(body, Outline(Rect({cx - 0.09f * w, bodyBox.y0 - 2, cx + 0.09f * w, bodyBox.y1 + 2}), 0.02f * w)),
           ribbonOutline);

    Solid(c, lid, Vertical(lidBox.y0, lidBox.y1, Shade(paper, 0.15f), Shade(paper, -0.1f)), outline, ow);
    // Slightly wider than the ribbon on the body, 0.1 w to each side instead of 0.09 w, as the lid
    // stands in front.
    const Shape bandLid = Intersect(lid, Rect({cx - 0.1f * w, lidBox.y0, cx + 0.1f * w, lidBox.y1}));
    c.Fill(bandLid, Vertical(lidBox.y0, lidBox.y1, Shade(ribbon, 0.25f), ribbon));
    c.Fill(Intersect(lid, Outline(Rect({cx - 0.1f * w, lidBox.y0 - 2, cx + 0.1f * w, lidBox.y1 + 2}), 0.02f * w)),
           ribbonOutline);
    Rim(c, lid, 0.5f, 0.03f * w, WithAlpha(white, 0.55f));

    // Drawn after loops and lid because it covers the place where they meet.
    const Shape knotShape = RoundRect({cx - 0.075f * w, knot.y - 0.11f * w, cx + 0.075f * w, knot.y + 0.02f * w}, 0.04f * w);
    Solid(c, knotShape, Vertical(knot.y - 0.11f * w, knot.y, Shade(ribbon, 0.3f), ribbon), ribbonOutline, ow);
    Twinkle(c, {bodyBox.x1 - 0.1f * w, bodyBox.y0 + 0.14f * w}, 0.08f * w, 0.9f);
}

// Appends to out and leaves earlier entries alone. MockScreens() finds sprites by these names, so
// a rename has to be made there too.
void AddObjectIcons(std::vector<SpriteArt>& out)
{
    {
        // Coin and gift take more than a canvas, so they cannot go through the function pointer of
        // Icon().
        SpriteArt coin{"icon_coin", Canvas(iconSize, iconSize)};
        DrawCoin(coin.canvas, {48, 46}, 40);
        out.push_back(std::move(coin));
    }
    out.push_back(Icon("icon_diamond", Diamond));
    out.push_back(Icon("icon_energy", Energy));
    out.push_back(Icon("icon_lock", Lock));
    out.push_back(Icon("icon_bin", Bin));
    out.push_back(Icon("icon_boost", Rocket));
    {
        SpriteArt gift{"icon_gift", Canvas(iconSize, iconSize)};
        DrawGift(gift.canvas, {6, 4, 90, 88}, palette::red, palette::gold);
        out.push_back(std::move(gift));
    }
    // The cuff ends at y 104 and its shadow at 104 + 4 + 3 = 111, so the hand needs the larger
    // canvas.
    out.push_back(Icon("icon_hand", Hand, 112));
    out.push_back(Icon("icon_nitro", Nitro));
    out.push_back(Icon("icon_star", StarIcon));
    out.push_back(Icon("icon_check", Check));
}

} // namespace uiart
