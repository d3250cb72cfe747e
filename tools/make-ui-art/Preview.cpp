#include "Preview.h"

#include "Kit.h"

#include <algorithm>

namespace uiart {
namespace {

// Nearest-pixel nine-slice stretch, as the UI draws a sliced image.
Canvas Stretch(const Canvas& src, const std::array<int, 4>& border, int w, int h)
{
    Canvas out(w, h);
    const int l = border[0], b = border[1], r = border[2], t = border[3];
    const auto map = [](int v, int size, int lo, int hi, int srcSize) {
        if (v < lo) return v;
        if (v >= size - hi) return srcSize - (size - v);
        const int mid = std::max(srcSize - lo - hi, 1);
        return lo + std::min(mid - 1, (v - lo) * mid / std::max(size - lo - hi, 1));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.At(x, y) = src.At(map(x, w, l, r, src.Width()), map(y, h, t, b, src.Height()));
    return out;
}

struct Cursor {
    int x = 16, y = 16, row = 0, width;
    void Place(const Canvas& c, Canvas& sheet)
    {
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
    at.x = width;
    for (const SpriteArt& s : sprites) {
        if (s.border == std::array<int, 4>{0, 0, 0, 0}) continue;
        at.Place(Stretch(s.canvas, s.border, s.canvas.Width() * 2 + 40, s.canvas.Height() + 24), sheet);
    }
    at.x = width;
    for (const PictureArt& p : pictures) at.Place(p.canvas, sheet);
    Canvas used = Checkerboard(width, at.y + at.row + 16, 16, Hex(0x2b2d63), Hex(0x24265a));
    used.Draw(sheet, 0, 0);
    return used;
}

Canvas CloseUp(const std::vector<SpriteArt>& sprites, const std::vector<std::string>& names, int zoom)
{
    constexpr int width = 1400, height = 4000;
    Canvas sheet = Checkerboard(width, height, 16, Hex(0x2b2d63), Hex(0x24265a));
    Cursor at{16, 16, 0, width};
    for (const SpriteArt& s : sprites) {
        if (std::find(names.begin(), names.end(), s.name) == names.end()) continue;
        Canvas big(s.canvas.Width() * zoom, s.canvas.Height() * zoom);
        for (int y = 0; y < big.Height(); ++y)
            for (int x = 0; x < big.Width(); ++x) big.At(x, y) = s.canvas.At(x / zoom, y / zoom);
        at.Place(big, sheet);
    }
    Canvas used = Checkerboard(width, at.y + at.row + 16, 16, Hex(0x2b2d63), Hex(0x24265a));
    used.Draw(sheet, 0, 0);
    return used;
}

} // namespace uiart
