#pragma once
// A colour that changes over 0..1 (a particle's life, a trail's length):
// up to four keys, linear between them, held flat before the first and after the last.

#include "engine/core/Math.h"

#include <array>

namespace engine {

struct Gradient {
    static constexpr int kMaxKeys = 4;
    struct Key {
        float time = 0;
        Color color;
    };
    // Sorted by time; only the first keyCount are used.
    std::array<Key, kMaxKeys> keys{Key{0, Color::White()}, Key{1, Color::White()}, Key{}, Key{}};
    int keyCount = 2;

    static Gradient Constant(Color c) { return Fade(c, c); }
    static Gradient Fade(Color from, Color to)
    {
        Gradient g;
        g.keys[0] = {0, from};
        g.keys[1] = {1, to};
        g.keyCount = 2;
        return g;
    }

    Color Evaluate(float t) const
    {
        if (keyCount <= 0) return Color::White();
        const int n = keyCount > kMaxKeys ? kMaxKeys : keyCount;
        if (t <= keys[0].time) return keys[0].color;
        for (int i = 1; i < n; ++i) {
            const Key& a = keys[static_cast<std::size_t>(i - 1)];
            const Key& b = keys[static_cast<std::size_t>(i)];
            if (t <= b.time) {
                const float span = b.time - a.time;
                const float f = span > 0 ? (t - a.time) / span : 1.0f;
                return {Lerp(a.color.r, b.color.r, f), Lerp(a.color.g, b.color.g, f), Lerp(a.color.b, b.color.b, f), Lerp(a.color.a, b.color.a, f)};
            }
        }
        return keys[static_cast<std::size_t>(n - 1)].color;
    }
};

} // namespace engine
