#pragma once
// Exact decimal number for money: a 96-bit unsigned coefficient, a sign and a
// scale of 0..28 digits after the point (value = coefficient / 10^scale).
//
// Arithmetic is exact while the result fits; otherwise it keeps as many
// digits as fit in 96 bits and rounds half to even at the last kept digit.
// Nothing throws on overflow: a result beyond +-79 228 162 514 264 337 593
// 543 950 335 clamps to that bound, and a result below 10^-28 becomes zero at
// scale 28. Only division by zero throws (a programming error, not money).
//
// The scale is part of the value's text but not of its identity: 1.0 == 1.00,
// yet ToString() gives "1.0" and "1.00". Zero is never negative.
//
// Conversions from binary floating point keep only the digits the type can
// really carry: a float is rounded to 7 significant digits and a double to
// 15, half to even, from its exact binary value, so Decimal(0.1f) is exactly
// 0.1. NaN converts to 0, +inf and -inf saturate to the bounds.

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

enum class DecimalRounding {
    ToEven,       // halves go to the even neighbour
    AwayFromZero, // halves go away from zero
};

class Decimal {
public:
    static constexpr int kMaxScale = 28;

    constexpr Decimal() = default;

    // Every integer type converts exactly (64 bits always fit in 96).
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Decimal(T value) noexcept // NOLINT(google-explicit-constructor): integers are exact
    {
        if constexpr (std::is_signed_v<T>) {
            const auto wide = static_cast<std::int64_t>(value);
            negative = wide < 0;
            low = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(wide) : static_cast<std::uint64_t>(wide);
        } else {
            low = static_cast<std::uint64_t>(value);
        }
    }
    // 7 significant digits, see above.
    explicit Decimal(float value);
    // 15 significant digits, see above.
    explicit Decimal(double value);

    // The value (high32 * 2^64 + low64) / 10^scale, negated when asked.
    static constexpr Decimal FromParts(std::uint64_t low64, std::uint32_t high32, int scale, bool isNegative)
    {
        if (scale < 0 || scale > kMaxScale) throw std::invalid_argument("Decimal::FromParts(): scale must be 0..28");
        Decimal d;
        d.low = low64;
        d.high = high32;
        d.fracDigits = static_cast<std::uint8_t>(scale);
        d.negative = isNegative && (low64 != 0 || high32 != 0);
        return d;
    }
    // 10^exponent for exponent 0..28, exactly.
    static constexpr Decimal Pow10(int exponent)
    {
        if (exponent < 0 || exponent > kMaxScale) throw std::invalid_argument("Decimal::Pow10(): exponent must be 0..28");
        std::uint64_t lo = 1;
        std::uint32_t hi = 0;
        for (int i = 0; i < exponent; ++i) {
            const std::uint64_t part0 = (lo & 0xFFFFFFFFu) * 10;
            const std::uint64_t part1 = (lo >> 32) * 10 + (part0 >> 32);
            lo = (part1 << 32) | (part0 & 0xFFFFFFFFu);
            hi = static_cast<std::uint32_t>(hi * 10 + (part1 >> 32));
        }
        return FromParts(lo, hi, 0, false);
    }
    static constexpr Decimal MaxValue() { return FromParts(~std::uint64_t{0}, ~std::uint32_t{0}, 0, false); }
    static constexpr Decimal MinValue() { return FromParts(~std::uint64_t{0}, ~std::uint32_t{0}, 0, true); }

    // Strict: an optional '-', digits, and optionally '.' followed by digits.
    // Fraction digits beyond what fits are rounded half to even; text that is
    // not such a number, or lies outside the range, throws
    // std::invalid_argument naming the text.
    static Decimal Parse(std::string_view text);

    constexpr std::uint64_t Low64() const { return low; }
    constexpr std::uint32_t High32() const { return high; }
    constexpr int Scale() const { return fracDigits; }
    constexpr bool IsNegative() const { return negative; }
    constexpr bool IsZero() const { return low == 0 && high == 0; }

    // The nearest float / double.
    float ToFloat() const;
    double ToDouble() const;

    // Rounded to at most `digits` (0..28) digits after the point; a value
    // with fewer digits is returned unchanged.
    Decimal Round(int digits, DecimalRounding mode = DecimalRounding::ToEven) const;

    // Invariant text without grouping, with every digit of the scale:
    // "-12.50", "0.005", "100".
    std::string ToString() const;
    // Exactly fixDigits (>= 0) digits after the point, rounded half away from
    // zero; no point when fixDigits is 0. A value that rounds to zero has no
    // minus sign.
    std::string Format(int fixDigits) const;

    constexpr Decimal operator-() const
    {
        Decimal d = *this;
        d.negative = !negative && !IsZero();
        return d;
    }
    constexpr Decimal operator+() const { return *this; }

    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b);
    friend Decimal operator*(Decimal a, Decimal b);
    // Throws std::domain_error when b is zero.
    friend Decimal operator/(Decimal a, Decimal b);
    Decimal& operator+=(Decimal o) { return *this = *this + o; }
    Decimal& operator-=(Decimal o) { return *this = *this - o; }
    Decimal& operator*=(Decimal o) { return *this = *this * o; }
    Decimal& operator/=(Decimal o) { return *this = *this / o; }

    // By value: trailing zeros of the scale do not matter.
    friend bool operator==(Decimal a, Decimal b) { return Compare(a, b) == 0; }
    friend std::weak_ordering operator<=>(Decimal a, Decimal b) { return Compare(a, b) <=> 0; }

private:
    static int Compare(Decimal a, Decimal b);

    std::uint64_t low = 0;
    std::uint32_t high = 0;
    std::uint8_t fracDigits = 0;
    bool negative = false;
};

static_assert(sizeof(Decimal) == 16);

// Writes ToString(), so test failures show the value.
std::ostream& operator<<(std::ostream& out, const Decimal& value);

} // namespace engine
