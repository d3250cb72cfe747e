/*
 * Composes finished sprites and pictures into larger canvases for viewing. ContactSheet() and
 * CloseUp() let a Cursor flow items in rows over a tall checkerboard, then copy the used rows to a
 * canvas of the right height. MockScreens() instead places art by name at fixed positions through
 * Parts. Stretch() and Scaled() produce the resized copies, the first keeping borders at their own
 * size and the second blending the whole image.
 */
#include "Preview.h"

#include "Kit.h"

#include <algorithm>

namespace uiart {
namespace {

// Nearest-pixel nine-slice stretch, as the UI draws a sliced image.
Canvas Stretch(const Canvas& src, const std::array<int, 4>& border, int w, int h)
{
    Canvas out(w, h);
    // The border is stored as left, bottom, right, top. Rows count downwards, so the vertical call
    // below passes top as the low side and bottom as the high one.
    const int l = border[0], b = border[1], r = border[2], t = border[3];
    // Maps a target coordinate to a source one. Borders are copied one to one, measured from the
    // nearer end, and the middle is stretched. With a source of 20, borders of 5 and a target of
    // 40, 35 maps to 15 and 20 maps to 5 + 15 * 10 / 30 = 10.
    const auto map = [](int v, int size, int lo, int hi, int srcSize) {
        if (v < lo) return v;
        if (v >= size - hi) return srcSize - (size - v);
        // At least 1, so there is still a pixel to repeat when the borders take up the whole
        // source.
        const int mid = std::max(srcSize - lo - hi, 1);
        return lo + std::min(mid - 1, (v - lo) * mid / std::max(size - lo - hi, 1));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.At(x, y) = src.At(map(x, w, l, r, src.Width()), map(y, h, t, b, src.Height()));
    return out;
}

// Position of the next item in a row layout with gaps of 16. row is the height of the tallest item
// placed in the current row so far.
struct Cursor {
    int x = 16, y = 16, row = 0, width;
    void Place(const Canvas& c, Canvas& sheet)
    {
        // Wraps when the item and its right margin no longer fit. The next row starts below the
        // tallest item, so items of mixed height do not overlap.
        if (x + c.Width() + 16 > width) {
            x = 16;
            y += row + 16;
            row = 0;
        }
        sheet.Draw(c, x, y);
        x += c.Width() + 16;
        row = std::max(row, c.Height());
    }
};

} // namespace

Canvas ContactSheet(const std::vector<SpriteArt>& sprites, const std::vector<PictureArt>& pictures)
{
    constexpr int width = 1200, height = 4000;
    Canvas sheet = Checkerboard(width, height, 16, Hex(0x2b2d63), Hex(0x24265a));
    Cursor at{16, 16, 0, width};
    for (const SpriteArt& s : sprites) at.Place(s.canvas, sheet);
    // Pretends the row is full, so the next Place() wraps and the group starts on a fresh row.
    at.x = width;
    for (const SpriteArt& s : sprites) {
        // Four zero borders mark a sprite that is not sliced, so there is no stretching to show.
        if (s.border == std::array<int, 4>{0, 0, 0, 0}) continue;
        at.Place(Stretch(s.canvas, s.border, s.canvas.Width() * 2 + 40, s.canvas.Height() + 24), sheet);
    }
    at.x = width;
    for (const PictureArt& p : pictures) at.Place(p.canvas, sheet);
    // at.y is the top of the last row, so this is its bottom edge plus a margin. The same pattern
    // and origin make the copied part line up.
    Canvas used = Checkerboard(width, at.y + at.row + 16, 16, Hex(0x2b2d63), Hex(0x24265a));
    used.Draw(sheet, 0, 0);
    return used;
}

namespace {

// Resizes by blending the four source pixels around each target position.
Canvas Scaled(const Canvas& src, int w, int h)
{
    Canvas out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Works from pixel centres, which keeps the image from shifting by part of a pixel.
            // When doubling, x 3 gives 3.5 / 2 - 0.5 = 1.25, a quarter of the way from pixel 1 to
            // pixel 2. x 0 would give -0.25 and is clamped to the edge.
            const float sx = std::clamp((static_cast<float>(x) + 0.5f) * src.Width() / w - 0.5f, 0.0f, src.Width() - 1.0f);
            const float sy = std::clamp((static_cast<float>(y) + 0.5f) * src.Height() / h - 0.5f, 0.0f, src.Height() - 1.0f);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            // On the last column or row both neighbours are the same pixel, so nothing is read
            // past the edge.
            const int x1 = std::min(x0 + 1, src.Width() - 1), y1 = std::min(y0 + 1, src.Height() - 1);
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            const auto lerp = [](const Px& a, const Px& b, float t) {
                return Px{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
            };
            out.At(x, y) = lerp(lerp(src.At(x0, y0), src.At(x1, y0), fx), lerp(src.At(x0, y1), src.At(x1, y1), fx), fy);
        }
    }
    return out;
}

// Looks sprites and pictures up by name and places them.
struct Parts {
    // References, not copies: both lists must outlive this object.
    const std::vector<SpriteArt>& sprites;
    const std::vector<PictureArt>& pictures;
    const SpriteArt& S(const std::string& name) const
    {
        // The name must be in the list, as the result is dereferenced directly.
        return *std::find_if(sprites.begin(), sprites.end(), [&](const SpriteArt& s) { return s.name == name; });
    }
    const Canvas& P(const std::string& path) const
    {
        return std::find_if(pictures.begin(), pictures.end(), [&](const PictureArt& p) { return p.path == path; })->canvas;
    }
    // Centred on (cx, cy); sliced sprites stretch to w x h, others scale.
    void Put(Canvas& to, const std::string& name, int cx, int cy, int w = 0, int h = 0) const
    {
        const SpriteArt& s = S(name);
        // Zero stands for the sprite's own size, separately for width and height.
        if (w == 0) w = s.canvas.Width();
        if (h == 0) h = s.canvas.Height();
        const bool sliced = s.border != std::array<int, 4>{0, 0, 0, 0};
        // An unsliced sprite already at the wanted size is used as it is, without resampling.
        const Canvas c = sliced ? Stretch(s.canvas, s.border, w, h)
                                : (w == s.canvas.Width() && h == s.canvas.Height() ? s.canvas : Scaled(s.canvas, w, h));
        to.Draw(c, cx - w / 2, cy - h / 2);
    }
};

void Tint(Canvas& c, Rgba color)
{
    // Reaches past the canvas on each side so that the edge pixels are tinted in full.
    c.Fill(Rect(c.Bounds().Inset(-1)), color);
}

} // namespace

Canvas MockScreens(const std::vector<SpriteArt>& sprites, const std::vector<PictureArt>& pictures)
{
    const Parts k{sprites, pictures};
    // The background is 320 x 568, so this doubles it exactly.
    Canvas garage = Scaled(k.P("Texture/UI/garage_bg.png"), 640, 1136);
    // Top bar: money counters.
    k.Put(garage, "tip_bg", 170, 60, 250, 64);
    k.Put(garage, "icon_coin", 62, 58, 76, 76);
    k.Put(garage, "tip_bg", 460, 60, 220, 64);
    k.Put(garage, "icon_diamond", 370, 58, 76, 76);
    k.Put(garage, "btn_round_blue", 590, 60, 84, 84);
    k.Put(garage, "icon_settings", 590, 57, 56, 56);
    // The board: twelve slots.
    for (int i = 0; i < 12; ++i) {
        // Three columns and four rows. Slot 7, for example, is column 1, row 2, centred on (320,
        // 620), and slots 9 to 11 form the locked bottom row.
        const int col = i % 3, row = i / 3;
        const int x = 140 + col * 180, y = 280 + row * 170;
        k.Put(garage, i >= 9 ? "slot_locked" : "slot", x, y, 160, 160);
        if (i >= 9) k.Put(garage, "icon_lock", x, y - 6, 72, 72);
        if (i == 4) {
            k.Put(garage, "glow", x, y, 200, 200);
            garage.Draw(Scaled(k.P("Texture/Gift/icon_gift_01.png"), 112, 112), x - 56, y - 62);
        }
        if (i == 2 || i == 6) k.Put(garage, "icon_car", x, y - 6, 120, 120);
    }
    k.Put(garage, "icon_hand", 330, 420, 100, 100);
    // Progress bar and the bottom buttons.
    k.Put(garage, "bar_bg", 320, 940, 420, 40);
    // Its left edge is 262 - 148 = 114, 4 pixels inside the bar's 110, and it stops at 410 to show
    // a partly filled bar.
    k.Put(garage, "bar_fill", 262, 940, 296, 32);
    k.Put(garage, "icon_star", 108, 938, 72, 72);
    k.Put(garage, "btn_round_yellow", 90, 1050, 120, 120);
    k.Put(garage, "icon_bin", 90, 1044, 76, 76);
    k.Put(garage, "btn_green", 320, 1050, 280, 110);
    k.Put(garage, "icon_play", 320, 1044, 80, 80);
    k.Put(garage, "btn_round_blue", 550, 1050, 120, 120);
    k.Put(garage, "icon_boost", 550, 1044, 80, 80);

    // Copied once the garage is complete, then dimmed before the dialog's parts go on, so those
    // keep their full brightness.
    Canvas dialog = garage;
    Tint(dialog, WithAlpha(Hex(0x05051a), 0.65f));
    k.Put(dialog, "glow", 320, 520, 640, 640);
    k.Put(dialog, "panel", 320, 560, 540, 620);
    k.Put(dialog, "panel_header", 320, 280, 460, 96);
    k.Put(dialog, "btn_round_yellow", 570, 272, 84, 84);
    // 8 pixels smaller than the yellow button beneath, which shows as a ring around it.
    k.Put(dialog, "btn_red", 570, 272, 76, 76);
    k.Put(dialog, "icon_close", 570, 268, 52, 52);
    k.Put(dialog, "panel_dark", 320, 500, 420, 250);
    k.Put(dialog, "hit_star", 320, 490, 240, 240);
    k.Put(dialog, "icon_coin", 320, 490, 140, 140);
    k.Put(dialog, "btn_yellow", 200, 760, 220, 100);
    k.Put(dialog, "icon_video", 200, 756, 70, 70);
    k.Put(dialog, "btn_blue", 440, 760, 220, 100);
    k.Put(dialog, "icon_check", 440, 756, 70, 70);
    k.Put(dialog, "btn_grey", 320, 870, 300, 90);
    k.Put(dialog, "icon_energy", 320, 866, 64, 64);

    // Two screens of 640 with a gap of 20 between them.
    Canvas out(1300, 1136);
    out.Draw(garage, 0, 0);
    out.Draw(dialog, 660, 0);
    return out;
}

Canvas CloseUp(const std::vector<SpriteArt>& sprites, const std::vector<std::string>& names, int zoom)
{
    constexpr int width = 1400, height = 4000;
    Canvas sheet = Checkerboard(width, height, 16, Hex(0x2b2d63), Hex(0x24265a));
    Cursor at{16, 16, 0, width};
    for (const SpriteArt& s : sprites) {
        // Walks the sprites, not the names, so the output follows sprite order and unknown names
        // are ignored.
        if (std::find(names.begin(), names.end(), s.name) == names.end()) continue;
        Canvas big(s.canvas.Width() * zoom, s.canvas.Height() * zoom);
        // Integer division repeats each source pixel in a block: at zoom 4, columns 4 to 7 all
        // read column 1.
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x) big.At(x, y) = s.canvas.At(x / zoom, y / zoom);
        at.Place(big, sheet);
    }
    Canvas used = Checkerboard(width, at.y + at.row + 16, 16, Hex(0x2b2d63), Hex(0x24265a));
    used.Draw(sheet, 0, 0);
    return used;
}

} // namespace uiart
