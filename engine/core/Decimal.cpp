#include "engine/core/Decimal.h"

#include "engine/core/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <ostream>

namespace engine {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr U128 kTwoPow96 = U128{1} << 96;

constexpr std::uint64_t kPow10[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

constexpr U128 Pow10Wide(int n)
{
    U128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Wide enough for every intermediate: two 96-bit coefficients multiplied, or
// one scaled up by 10^28 (at most 190 bits).
struct U256 {
    std::uint64_t w[4] = {0, 0, 0, 0}; // little endian

    static U256 From(U128 v)
    {
        U256 r;
        r.w[0] = static_cast<std::uint64_t>(v);
        r.w[1] = static_cast<std::uint64_t>(v >> 64);
        return r;
    }
    bool IsZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool FitsIn96() const { return w[3] == 0 && w[2] == 0 && (w[1] >> 32) == 0; }
    bool IsOdd() const { return (w[0] & 1) != 0; }
    U128 Low128() const { return (U128{w[1]} << 64) | w[0]; }

    void MulSmall(std::uint64_t m)
    {
        std::uint64_t carry = 0;
        for (auto& limb : w) {
            const U128 p = U128{limb} * m + carry;
            limb = static_cast<std::uint64_t>(p);
            carry = static_cast<std::uint64_t>(p >> 64);
        }
    }
    void MulPow10(int n)
    {
        for (; n > 19; n -= 19) MulSmall(kPow10[19]);
        MulSmall(kPow10[n]);
    }
    int BitLength() const
    {
        for (int i = 3; i >= 0; --i)
            if (w[i] != 0) return i * 64 + 64 - std::countl_zero(w[i]);
        return 0;
    }
    // Divides in place and returns the remainder.
    std::uint64_t DivSmall(std::uint64_t d)
    {
        U128 rem = 0;
        int top = 3;
        while (top > 0 && w[top] == 0) --top;
        for (int i = top; i >= 0; --i) {
            const U128 cur = (rem << 64) | w[i];
            w[i] = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint64_t>(rem);
    }
    void Increment()
    {
        for (auto& limb : w)
            if (++limb != 0) break;
    }
    void Add(const U256& o)
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const U128 s = U128{w[i]} + o.w[i] + carry;
            w[i] = static_cast<std::uint64_t>(s);
            carry = static_cast<std::uint64_t>(s >> 64);
        }
    }
    // Requires *this >= o.
    void Sub(const U256& o)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t a = w[i], b = o.w[i];
            const std::uint64_t d = a - b - borrow;
            borrow = (a < b || (a == b && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    int Compare(const U256& o) const
    {
        for (int i = 3; i >= 0; --i)
            if (w[i] != o.w[i]) return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    void ShiftLeft(int s)
    {
        for (; s >= 64; s -= 64) {
            w[3] = w[2], w[2] = w[1], w[1] = w[0], w[0] = 0;
        }
        if (s == 0) return;
        for (int i = 3; i > 0; --i) w[i] = (w[i] << s) | (w[i - 1] >> (64 - s));
        w[0] <<= s;
    }
    void ShiftRight(int s)
    {
        for (; s >= 64; s -= 64) {
            w[0] = w[1], w[1] = w[2], w[2] = w[3], w[3] = 0;
        }
        if (s == 0) return;
        for (int i = 0; i < 3; ++i) w[i] = (w[i] >> s) | (w[i + 1] << (64 - s));
        w[3] >>= s;
    }
    bool Bit(int i) const { return ((w[i / 64] >> (i % 64)) & 1) != 0; }
    // Whether any of the bits 0..n-1 is set.
    bool AnyBitBelow(int n) const
    {
        for (int i = 0; i < 4 && n > 0; ++i, n -= 64) {
            const std::uint64_t mask = n >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1);
            if (w[i] & mask) return true;
        }
        return false;
    }
};

U256 Mul(U128 a, U128 b)
{
    // Both below 2^96: split into 64-bit halves.
    const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
    U256 r = U256::From(U128{a0} * b0);
    U256 mid1 = U256::From(U128{a0} * b1);
    U256 mid2 = U256::From(U128{a1} * b0);
    mid1.ShiftLeft(64);
    mid2.ShiftLeft(64);
    U256 top = U256::From(U128{a1} * b1);
    top.ShiftLeft(128);
    r.Add(mid1);
    r.Add(mid2);
    r.Add(top);
    return r;
}

// Drops the lowest `digits` (>= 1) decimal digits of c and rounds. `sticky`
// tells whether nonzero digits were already dropped below c.
void DropDigits(U256& c, int digits, bool sticky, DecimalRounding mode)
{
    for (; digits > 19; digits -= 19) sticky |= c.DivSmall(kPow10[19]) != 0;
    const std::uint64_t rem = c.DivSmall(kPow10[digits]);
    const std::uint64_t half = kPow10[digits] / 2;
    const bool up = mode == DecimalRounding::AwayFromZero
                        ? rem >= half
                        : rem > half || (rem == half && (sticky || c.IsOdd()));
    if (up) c.Increment();
}

U128 Coefficient(Decimal d) { return (U128{d.High32()} << 64) | d.Low64(); }

Decimal Pack(U128 coefficient, int scale, bool negative)
{
    return Decimal::FromParts(static_cast<std::uint64_t>(coefficient), static_cast<std::uint32_t>(coefficient >> 64), scale,
                              negative);
}

Decimal Saturated(bool negative) { return negative ? Decimal::MinValue() : Decimal::MaxValue(); }

// Brings an exact (or, with sticky, truncated) coefficient at any scale >= 0
// into range: at most 28 digits after the point and at most 96 bits, rounding
// half to even. Returns false when the value does not fit at scale 0.
bool TryNormalize(const U256& c, int scale, bool negative, bool sticky, Decimal& out)
{
    int drop = std::max(0, scale - Decimal::kMaxScale);
    U256 truncated = c;
    for (int left = drop; left > 0; left -= 19) truncated.DivSmall(kPow10[std::min(left, 19)]);
    // Each digit dropped takes log2(10) > 3.32 bits: skip the digits that
    // surely must go in one division, then step by one.
    if (const int excessBits = truncated.BitLength() - 96; excessBits > 0) {
        const int sure = std::min(19, excessBits * 3 / 10);
        if (sure > 0) {
            truncated.DivSmall(kPow10[sure]);
            drop += sure;
        }
    }
    while (!truncated.FitsIn96()) {
        truncated.DivSmall(10);
        ++drop;
    }
    if (drop > scale) return false;
    if (drop == 0) {
        // Already in range. (A sticky caller keeps far more digits than fit,
        // so it never gets here.)
        out = Pack(c.Low128(), scale, negative);
        return true;
    }
    U256 rounded = c;
    DropDigits(rounded, drop, sticky, DecimalRounding::ToEven);
    if (!rounded.FitsIn96()) {
        // Rounding carried into bit 96: one digit less.
        if (++drop > scale) return false;
        rounded = c;
        DropDigits(rounded, drop, sticky, DecimalRounding::ToEven);
    }
    out = Pack(rounded.Low128(), scale - drop, negative);
    return true;
}

Decimal Normalize(const U256& c, int scale, bool negative)
{
    Decimal out;
    return TryNormalize(c, scale, negative, false, out) ? out : Saturated(negative);
}

Decimal StripTrailingZeros(U128 coefficient, int scale, bool negative)
{
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    return Pack(coefficient, scale, negative);
}

// value rounded half to even to `significant` digits (and to at most 28
// digits after the point), from its exact binary value.
Decimal FromBinary(double value, int significant)
{
    if (std::isnan(value)) return Decimal{};
    const bool negative = std::signbit(value);
    if (std::isinf(value)) return Saturated(negative);
    const double magnitude = std::fabs(value);
    // Below 10^-29 nothing survives rounding at scale 28.
    if (magnitude < 1e-29) return Decimal{};
    if (magnitude >= 0x1p96) return Saturated(negative);

    int exp2 = 0;
    const double fraction = std::frexp(magnitude, &exp2);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exp2 -= 53; // magnitude == mantissa * 2^exp2 exactly

    // magnitude * 10^power should have `significant` digits before the point.
    int power = significant - 1 - static_cast<int>(std::floor(std::log10(magnitude)));
    power = std::min(power, Decimal::kMaxScale);
    for (;;) {
        U256 x = U256::From(mantissa);
        if (power > 0) x.MulPow10(power);
        if (exp2 > 0) x.ShiftLeft(exp2);
        const int shift = exp2 < 0 ? -exp2 : 0;
        const bool halfBit = shift > 0 && x.Bit(shift - 1);
        const bool belowHalfBit = shift > 1 && x.AnyBitBelow(shift - 1);
        x.ShiftRight(shift);
        // x < 2^96 here (magnitude < 2^96, at most 15 digits before the point).
        U128 q = x.Low128();
        const int divPow = power < 0 ? -power : 0;
        const U128 divisor = Pow10Wide(divPow);
        const U128 rem = q % divisor;
        q /= divisor;
        // The logarithm may be off by one near powers of ten: check the digit count.
        if (q >= kPow10[significant]) {
            --power;
            continue;
        }
        if (q < kPow10[significant - 1] && power < Decimal::kMaxScale) {
            ++power;
            continue;
        }
        bool up;
        if (divPow == 0) {
            up = halfBit && (belowHalfBit || (q & 1) != 0);
        } else {
            const U128 half = divisor / 2;
            if (rem != half) up = rem > half;
            else up = halfBit || belowHalfBit || (q & 1) != 0;
        }
        if (up) ++q;
        if (q == 0) return Decimal{};
        if (power < 0) {
            q *= Pow10Wide(-power);
            if (q >= kTwoPow96) return Saturated(negative);
            return Pack(q, 0, negative);
        }
        return StripTrailingZeros(q, power, negative);
    }
}

// Decimal digits of c into out (at least "0"); returns the count.
int WriteDigits(U128 c, char* out)
{
    if (c >> 64 == 0) return static_cast<int>(std::to_chars(out, out + 40, static_cast<std::uint64_t>(c)).ptr - out);
    const auto top = static_cast<std::uint64_t>(c / kPow10[19]);
    auto rest = static_cast<std::uint64_t>(c % kPow10[19]);
    const int n = static_cast<int>(std::to_chars(out, out + 40, top).ptr - out);
    for (int i = n + 18; i >= n; --i) {
        out[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return n + 19;
}

} // namespace

Decimal::Decimal(float value) : Decimal(FromBinary(static_cast<double>(value), 7)) {}

Decimal::Decimal(double value) : Decimal(FromBinary(value, 15)) {}

int Decimal::Compare(Decimal a, Decimal b)
{
    if (a.IsZero() && b.IsZero()) return 0;
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int magnitude;
    const U128 ca = Coefficient(a), cb = Coefficient(b);
    if (a.fracDigits == b.fracDigits) {
        magnitude = ca == cb ? 0 : (ca < cb ? -1 : 1);
    } else {
        U256 wa = U256::From(ca), wb = U256::From(cb);
        if (a.fracDigits < b.fracDigits) wa.MulPow10(b.fracDigits - a.fracDigits);
        else wb.MulPow10(a.fracDigits - b.fracDigits);
        magnitude = wa.Compare(wb);
    }
    return a.negative ? -magnitude : magnitude;
}

namespace {

Decimal AddSigned(Decimal a, Decimal b, bool bNegative)
{
    U128 ca = Coefficient(a), cb = Coefficient(b);
    const int scale = std::max(a.Scale(), b.Scale());
    if (scale - std::min(a.Scale(), b.Scale()) <= 9) {
        // Aligned, both stay below 2^126 and their sum below 2^127.
        if (a.Scale() < scale) ca *= kPow10[scale - a.Scale()];
        else cb *= kPow10[scale - b.Scale()];
        U128 result;
        bool negative;
        if (a.IsNegative() == bNegative) result = ca + cb, negative = bNegative;
        else if (ca >= cb) result = ca - cb, negative = a.IsNegative();
        else result = cb - ca, negative = bNegative;
        if (result < kTwoPow96) return Pack(result, scale, negative);
        return Normalize(U256::From(result), scale, negative);
    }
    U256 wa = U256::From(ca), wb = U256::From(cb);
    if (a.Scale() < scale) wa.MulPow10(scale - a.Scale());
    else wb.MulPow10(scale - b.Scale());
    if (a.IsNegative() == bNegative) {
        wa.Add(wb);
        return Normalize(wa, scale, bNegative);
    }
    if (wa.Compare(wb) >= 0) {
        wa.Sub(wb);
        return Normalize(wa, scale, a.IsNegative());
    }
    wb.Sub(wa);
    return Normalize(wb, scale, bNegative);
}

} // namespace

Decimal operator+(Decimal a, Decimal b) { return AddSigned(a, b, b.IsNegative()); }

Decimal operator-(Decimal a, Decimal b) { return AddSigned(a, b, !b.IsNegative() && !b.IsZero()); }

Decimal operator*(Decimal a, Decimal b)
{
    const bool negative = a.IsNegative() != b.IsNegative();
    const int scale = a.Scale() + b.Scale();
    if (a.High32() == 0 && b.High32() == 0 && scale <= Decimal::kMaxScale) {
        const U128 p = U128{a.Low64()} * b.Low64();
        if (p < kTwoPow96) return Pack(p, scale, negative);
    }
    return Normalize(Mul(Coefficient(a), Coefficient(b)), scale, negative);
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.IsZero()) throw std::domain_error("Decimal::operator/(): division by zero");
    const bool negative = a.IsNegative() != b.IsNegative();
    const U128 divisor = Coefficient(b);
    int scale = a.Scale() - b.Scale();
    U128 q = Coefficient(a) / divisor;
    U128 r = Coefficient(a) % divisor;
    // One step of long division: k more digits. q < 2^96 and r < 2^96, so
    // nothing here passes 2^127.
    auto step = [&](int k, U128& nq, U128& nr) {
        const U128 scaledRem = r * kPow10[k];
        nq = q * kPow10[k] + scaledRem / divisor;
        nr = scaledRem % divisor;
    };
    while (scale < 0) {
        const int k = std::min(9, -scale);
        U128 nq, nr;
        step(k, nq, nr);
        if (nq >= kTwoPow96) return Saturated(negative);
        q = nq, r = nr, scale += k;
    }
    if (r == 0) return Pack(q, scale, negative);

    // Inexact at the natural scale: take as many more digits as fit.
    while (r != 0 && scale < Decimal::kMaxScale) {
        const int most = std::min(9, Decimal::kMaxScale - scale);
        int k = most;
        for (; k > 0; --k) {
            U128 nq, nr;
            step(k, nq, nr);
            if (nq < kTwoPow96) {
                q = nq, r = nr, scale += k;
                break;
            }
        }
        if (k < most) break; // the next digit does not fit either
    }
    if (r != 0) {
        const U128 twice = r << 1;
        if (twice > divisor || (twice == divisor && (q & 1) != 0)) {
            if (++q == kTwoPow96) {
                // q was 2^96 - 1, whose last digit is 5, with more behind it:
                // one digit less, rounded up.
                if (scale == 0) return Saturated(negative);
                q = (kTwoPow96 - 1) / 10 + 1;
                --scale;
            }
        }
    }
    // Too small to show at scale 28: zero at that scale, as every other operation gives.
    if (q == 0) return Pack(0, Decimal::kMaxScale, false);
    // Digits this division added itself carry no information when they are zeros.
    return StripTrailingZeros(q, scale, negative);
}

Decimal Decimal::Round(int digits, DecimalRounding mode) const
{
    if (digits < 0 || digits > kMaxScale) throw std::invalid_argument("Decimal::Round(): digits must be 0..28");
    if (fracDigits <= digits) return *this;
    U256 c = U256::From(Coefficient(*this));
    DropDigits(c, fracDigits - digits, false, mode);
    return Pack(c.Low128(), digits, negative);
}

std::string Decimal::ToString() const
{
    char digits[40];
    const int n = WriteDigits(Coefficient(*this), digits);
    const int scale = fracDigits;
    std::string out;
    out.reserve(static_cast<std::size_t>(std::max(n, scale + 1) + 2));
    if (negative) out.push_back('-');
    if (scale == 0) {
        out.append(digits, static_cast<std::size_t>(n));
    } else if (n > scale) {
        out.append(digits, static_cast<std::size_t>(n - scale));
        out.push_back('.');
        out.append(digits + (n - scale), static_cast<std::size_t>(scale));
    } else {
        out.append("0.");
        out.append(static_cast<std::size_t>(scale - n), '0');
        out.append(digits, static_cast<std::size_t>(n));
    }
    return out;
}

std::string Decimal::Format(int fixDigits) const
{
    if (fixDigits < 0) throw std::invalid_argument("Decimal::Format(): fixDigits must not be negative");
    const Decimal rounded = fracDigits > fixDigits ? Round(fixDigits, DecimalRounding::AwayFromZero) : *this;
    std::string out = rounded.ToString();
    if (fixDigits > rounded.fracDigits) {
        if (rounded.fracDigits == 0) out.push_back('.');
        out.append(static_cast<std::size_t>(fixDigits - rounded.fracDigits), '0');
    }
    return out;
}

float Decimal::ToFloat() const
{
    return ParseFloat(ToString()).value_or(0.0f);
}

double Decimal::ToDouble() const
{
    return ParseDouble(ToString()).value_or(0.0);
}

Decimal Decimal::Parse(std::string_view text)
{
    auto fail = [&](const char* what) {
        throw std::invalid_argument("Decimal::Parse(): \"" + std::string(text) + "\" " + what);
    };
    std::size_t i = 0;
    const bool minus = !text.empty() && text[0] == '-';
    if (minus) ++i;
    auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };

    // Keep far more significant digits than fit, so that the rounding point
    // is always inside what is kept; the rest only counts as sticky.
    constexpr int kKeepDigits = 60;
    U256 c;
    int kept = 0, scale = 0;
    bool sticky = false;
    const std::size_t intStart = i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (kept == 0 && text[i] == '0') continue;
        if (++kept > kMaxScale + 1) fail("is outside the decimal range");
        c.MulSmall(10);
        c.Add(U256::From(static_cast<U128>(text[i] - '0')));
    }
    if (i == intStart) fail("is not a decimal number");
    if (i < text.size() && text[i] == '.') {
        const std::size_t fracStart = ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            const int digit = text[i] - '0';
            // Digits past the 29th place after the point cannot reach scale 28 once
            // everything before them is zero.
            if (kept >= kKeepDigits || (kept == 0 && scale > kMaxScale)) {
                sticky |= digit != 0;
                continue;
            }
            c.MulSmall(10);
            c.Add(U256::From(static_cast<U128>(digit)));
            ++scale;
            if (kept > 0 || digit != 0) ++kept;
        }
        if (i == fracStart) fail("is not a decimal number");
    }
    if (i != text.size()) fail("is not a decimal number");
    Decimal out;
    if (!TryNormalize(c, scale, minus, sticky, out)) fail("is outside the decimal range");
    return out;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) { return out << value.ToString(); }

} // namespace engine
