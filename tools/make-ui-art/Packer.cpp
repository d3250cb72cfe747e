/*
 * Lays rectangles out in left-to-right rows, trying growing sheets until one holds them. Pack()
 * sorts indices instead of the items, and TryPack() stores positions under those indices, so
 * results line up with the input. An empty input gives a 64 x 64 sheet.
 */
#include "Packer.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace uiart {
namespace {

std::optional<PackResult> TryPack(const std::vector<PackItem>& items, const std::vector<std::size_t>& order, int width,
                                  int height, int padding)
{
    PackResult r{width, height, std::vector<int>(items.size()), std::vector<int>(items.size())};
    int x = padding, y = padding, rowHeight = 0;
    for (std::size_t i : order) {
        const PackItem& it = items[i];
        // Too wide even for a row of its own, so a new row would not help.
        if (it.w + 2 * padding > width) return std::nullopt;
        if (x + it.w + padding > width) {
            y += rowHeight + padding;
            x = padding;
            rowHeight = 0;
        }
        if (y + it.h + padding > height) return std::nullopt;
        r.x[i] = x;
        r.y[i] = y;
        x += it.w + padding;
        // With the tallest first, the item that opens a row sets its height.
        rowHeight = std::max(rowHeight, it.h);
    }
    return r;
}

} // namespace

PackResult Pack(const std::vector<PackItem>& items, int padding)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties keep the input order, so the layout depends on nothing else.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (items[a].h != items[b].h) return items[a].h > items[b].h;
        return items[a].w > items[b].w;
    });
    // Square sheets first, then twice as wide as tall.
    for (int size = 64; size <= 4096; size *= 2) {
        // The order is 64 x 64, 128 x 64, 128 x 128, 256 x 128 and so on.
        for (int height : {size / 2, size}) {
            if (height < 64) continue;
            if (auto r = TryPack(items, order, size, height, padding)) return *r;
        }
    }
    throw std::runtime_error("Pack(): the sprites do not fit on a 4096 x 4096 sheet");
}

} // namespace uiart
