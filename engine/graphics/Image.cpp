/*
 * Hands out picture ids and tells whether a rectangle is fully opaque. The answer comes from the
 * pixels while they are held. ReleasePixels boils their alpha down to one bit a texel before
 * freeing them, so the answer survives.
 */
#include "engine/graphics/Image.h"

#include <atomic>

namespace engine {

std::uint64_t ImageId::Next()
{
    // Relaxed order is enough, as only the uniqueness of the numbers matters across threads.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

bool Image::Opaque(int x0, int y0, int x1, int y1) const
{
    const auto w = static_cast<std::size_t>(width);
    if (HasPixels()) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pixels[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4 + 3] != 255) return false;
        return true;
    }
    if (opaqueTexels.empty()) return false;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
            if (!(opaqueTexels[i / 64] >> (i % 64) & 1)) return false;
        }
    return true;
}

void Image::ReleasePixels() const
{
    if (!Reloadable() || !HasPixels()) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Rounded up to whole words: 65 texels take 2.
    opaqueTexels.assign((n + 63) / 64, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (pixels[i * 4 + 3] == 255) opaqueTexels[i / 64] |= std::uint64_t{1} << (i % 64);
    // Swapping with an empty vector gives up the memory; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(pixels);
}

} // namespace engine
