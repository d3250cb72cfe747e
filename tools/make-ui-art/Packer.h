#pragma once
// Places rectangles on the smallest power-of-two sheet that holds them.

#include <string>
#include <vector>

namespace uiart {

struct PackItem {
    int w = 0, h = 0;
};

struct PackResult {
    int sheetWidth = 0, sheetHeight = 0;
    std::vector<int> x, y; // per item, in input order
};

// Rows of items, tallest first, `padding` pixels apart and from the sheet's
// edges. Throws std::runtime_error when nothing up to 4096 x 4096 fits.
PackResult Pack(const std::vector<PackItem>& items, int padding);

} // namespace uiart
