/*
 * Runs tables of literal inputs against exact expected texts for a decimal number built from a
 * 96-bit magnitude, a sign and a scale of 0 to 28. Text enters through Parse, mostly by way of D,
 * passes one operation and leaves through ToString, so a wrong scale fails just as a wrong digit
 * does. Two rules shape the arithmetic: a result with too many digits is rounded half to even, and
 * one beyond the range stops at MaxValue or MinValue. Parse is stricter and throws on text out of
 * range. Since most tables lean on Parse and ToString, a fault in either shows up across many
 * tests at once.
 */
#include "engine/core/Decimal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using engine::Decimal;
using engine::DecimalRounding;

namespace {

Decimal D(const char* text) { return Decimal::Parse(text); }

// 2^96 - 1, the largest magnitude at scale 0. It has 29 digits, but not every 29-digit number
// fits: a leading 8 is already too much.
constexpr const char* kMax = "79228162514264337593543950335";
constexpr const char* kMin = "-79228162514264337593543950335";

struct BinaryCase {
    const char* a;
    const char* b;
    const char* want; // exact text, scale included
};

// Takes a plain function pointer, which the lambdas at the calls convert to because they capture
// nothing. Results are compared as text because == goes by value and would let "0.10" pass for
// "0.1".
void ExpectAll(const std::vector<BinaryCase>& cases, Decimal (*op)(Decimal, Decimal), const char* name)
{
    for (const auto& c : cases) EXPECT_EQ(op(D(c.a), D(c.b)).ToString(), c.want) << c.a << ' ' << name << ' ' << c.b;
}

} // namespace

TEST(Decimal, IntegersAndPartsAreExactAndConstant)
{
    // The static_asserts need these constructors and accessors to stay constexpr; losing that
    // breaks the build, not just the test run.
    static_assert(Decimal(7).Low64() == 7 && Decimal(7).Scale() == 0);
    static_assert(Decimal(-7).IsNegative() && Decimal(-7).Low64() == 7);
    // 10^28 needs more than 64 bits, so it shows how the magnitude is split: 542101086 * 2^64 +
    // 4477988020393345024.
    static_assert(Decimal::Pow10(28).High32() == 542101086u && Decimal::Pow10(28).Low64() == 4477988020393345024ull);
    // Zero has no sign, whether it comes from negation or from parts that ask for a negative one.
    // Otherwise "-0" could appear in text.
    static_assert((-Decimal(0)).IsZero() && !(-Decimal(0)).IsNegative());
    static_assert(!Decimal::FromParts(0, 0, 3, true).IsNegative());

    // The magnitude 2^63 has no positive std::int64_t, so negating the argument in its own type
    // would overflow.
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
    EXPECT_EQ(Decimal(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
    EXPECT_EQ(Decimal::MaxValue().ToString(), kMax);
    EXPECT_EQ(Decimal::MinValue().ToString(), kMin);
    EXPECT_EQ(Decimal::Pow10(28), D("10000000000000000000000000000"));
    // Scale 28 is the limit even when the magnitude is tiny; FromParts refuses 29 instead of
    // rounding the value to fit.
    EXPECT_THROW((void)Decimal::FromParts(1, 0, 29, false), std::invalid_argument);
}

TEST(Decimal, TextShowsEveryDigitOfTheScaleAndParsesBack)
{
    // The values are built from raw parts so that ToString is checked without relying on Parse.
    // 123450 at scale 3 must give "123.450", with its last zero, and 5 at scale 3 must be padded
    // to "0.005".
    const struct {
        Decimal value;
        const char* text;
    } cases[] = {
        {Decimal::FromParts(0, 0, 2, false), "0.00"},
        {Decimal::FromParts(5, 0, 3, true), "-0.005"},
        {Decimal::FromParts(123450, 0, 3, false), "123.450"},
        {Decimal::FromParts(1, 0, 28, false), "0.0000000000000000000000000001"},
        {Decimal::FromParts(~0ull, ~0u, 28, true), "-7.9228162514264337593543950335"},
        {Decimal(100), "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.ToString(), c.text);
        // The way back is checked by text and scale, not by ==, which would hide a lost trailing
        // zero.
        const Decimal back = D(c.text);
        EXPECT_EQ(back.ToString(), c.text);
        EXPECT_EQ(back.Scale(), c.value.Scale());
    }
}

TEST(Decimal, ParseRoundsDigitsBeyondScale28HalfToEven)
{
    // Leading zeros go, trailing ones stay: "007.50" gives "7.50". A long tail must be remembered
    // to its end: in the row with 66 digits after the point, the digits past the 28th start like a
    // tie, and the final 1 alone pushes the result up. In the last row 29 digits fit, but a 30th
    // would make the magnitude about 1.2 * 10^29, so it is rounded off although the scale is only
    // 10.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"-0", "0"},
        {"007.50", "7.50"},
        {"1.00000000000000000000000000005", "1.0000000000000000000000000000"},         // tie, even stays
        {"1.00000000000000000000000000015", "1.0000000000000000000000000002"},         // tie, odd goes up
        {"1.000000000000000000000000000050000000000000000000000000000000000001", "1.0000000000000000000000000001"},
        {"0.000000000000000000000000000051", "0.0000000000000000000000000001"},
        {"0.0000000000000000000000000000000000009", "0.0000000000000000000000000000"},
        {"12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"12345678901234567890.1234567891", "12345678901234567890.123456789"},         // 96 bits are full
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.text).ToString(), c.want) << c.text;
    EXPECT_EQ(D(kMax), Decimal::MaxValue());
    EXPECT_EQ(D(kMin), Decimal::MinValue());
}

TEST(Decimal, ParseRejectsAnythingButPlainNumbersAndNamesTheText)
{
    // Signs other than a single leading minus, blanks, exponents and a bare point at either end
    // are refused. 79228162514264337593543950336 is one above the maximum and throws here, where
    // the same overflow in a sum would saturate.
    for (const char* bad : {"", "-", "+1", " 1", "1 ", "1.", ".5", "1e5", "1,5", "1.2.3", "--1", "abc", "0x10", "79228162514264337593543950336",
                            "-79228162514264337593543950336", "100000000000000000000000000000000000"}) {
        try {
            (void)Decimal::Parse(bad);
            // Reached only when Parse did not throw. ADD_FAILURE records the failure and lets the
            // loop go on to the other texts.
            ADD_FAILURE() << "accepted \"" << bad << '"';
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("Decimal::Parse(): \"" + std::string(bad) + "\""));
        }
    }
}

TEST(Decimal, CompareByValueWhateverTheScale)
{
    // Different scales cannot always be aligned within 96 bits. To compare
    // 7922816251426433759354395033.5 with 7922816251426433759354395034, the second becomes
    // 79228162514264337593543950340 at scale 1, which is 5 above the largest magnitude, so the
    // comparison needs a wider intermediate. The row before it has equal magnitudes that differ in
    // scale alone.
    const struct {
        const char* a;
        const char* b;
        int order; // sign of a - b
    } cases[] = {
        {"1.0", "1.00", 0},
        {"0.000", "0", 0},
        {"-0.00", "0", 0},
        {"1.5", "1.25", 1},
        {"-1.5", "-1.25", -1},
        {"-1", "0", -1},
        {"0.1", "0.0999999999999999999999999999", 1},
        {"7.9228162514264337593543950335", kMax, -1},
        {"7922816251426433759354395033.5", "7922816251426433759354395034", -1},
        {kMin, kMax, -1},
        {"999999", "1000000", -1},
    };
    for (const auto& c : cases) {
        const Decimal a = D(c.a), b = D(c.b);
        EXPECT_EQ(a == b, c.order == 0) << c.a << " vs " << c.b;
        EXPECT_EQ(a < b, c.order < 0) << c.a << " vs " << c.b;
        EXPECT_EQ(a > b, c.order > 0) << c.a << " vs " << c.b;
        // The swapped operands catch an order that holds in one direction only, for example when
        // just the left side is rescaled.
        EXPECT_EQ(b < a, c.order > 0) << c.a << " vs " << c.b;
    }
}

TEST(Decimal, AddAndSubtractAreExactUntilTheyMustRound)
{
    // The result takes the larger scale of the two: 1.10 + 2.205 gives 3.305, and 1.00 - 1 keeps
    // "0.00". When that does not fit, digits are dropped from the end. With 10 + 10^-28, scale 28
    // would need a 30-digit magnitude, so the sum is rounded to scale 27. In the half-to-even
    // rows, ...334.5 stays at ...334 while ...333.5 goes up to it.
    ExpectAll(
        {
            {"0.1", "0.2", "0.3"},
            {"1.10", "2.205", "3.305"},
            {"-5", "3", "-2"},
            {"3", "-5", "-2"},
            {"1.00", "-1", "0.00"},
            {"1", "0.0000000000000000000000000001", "1.0000000000000000000000000001"},
            // 29 digits after the point do not fit beside a second digit before it.
            {"10", "0.0000000000000000000000000001", "10.000000000000000000000000000"},
            {"0.9999999999999999999999999999", "0.0000000000000000000000000001", "1.0000000000000000000000000000"},
            // Rounding to fit the range is half to even.
            {"79228162514264337593543950334", "0.5", "79228162514264337593543950334"},
            {"79228162514264337593543950333", "0.5", "79228162514264337593543950334"},
            // Saturation.
            {kMax, "1", kMax},
            {kMax, kMax, kMax},
            {kMin, "-0.6", kMin},
        },
        [](Decimal a, Decimal b) { return a + b; }, "+");
    // Subtraction follows the same rules. kMax - 0.5 is ...334.5, a tie that goes to the even
    // ...334, and -1 - kMax lies one below the minimum, so it stops at kMin.
    ExpectAll(
        {
            {"0.3", "0.1", "0.2"},
            {"1", "1.000", "0.000"},
            {kMax, "0.5", "79228162514264337593543950334"},
            {kMin, "1", kMin},
            {"-1", kMax, kMin},
        },
        [](Decimal a, Decimal b) { return a - b; }, "-");
}

TEST(Decimal, MultiplyKeepsScalesAndRoundsToFit)
{
    // Scales add up, so 0.5 * 0.2 is 0.10, and a zero keeps the summed scale too. A sum above 28
    // is cut back to 28: 10^-14 * 10^-15 would be 10^-29 and becomes a zero with 28 places. kMax *
    // 0.5 is ...167.5, one digit too long for 96 bits, and the tie goes to ...168. Out of range,
    // the sign of the product picks the end, so kMin * kMin gives kMax.
    ExpectAll(
        {
            {"0.5", "0.2", "0.10"},
            {"-1.5", "2", "-3.0"},
            {"0", "-1.5", "0.0"},
            {"123456789012345", "1000000000000", "123456789012345000000000000"},
            {"1.2345678901234567890123456789", "1.2345678901234567890123456789", "1.5241578753238836750495351563"},
            {"0.00000000000001", "0.00000000000001", "0.0000000000000000000000000001"},
            {"0.00000000000001", "0.000000000000001", "0.0000000000000000000000000000"},
            {"0.0000000000000000000000000015", "0.1", "0.0000000000000000000000000002"},
            {"0.0000000000000000000000000025", "0.1", "0.0000000000000000000000000002"},
            {kMax, "1.0", kMax},
            {kMax, "0.5", "39614081257132168796771975168"},
            {kMax, "2", kMax},
            {kMax, "-2", kMin},
            {kMin, kMin, kMax},
        },
        [](Decimal a, Decimal b) { return a * b; }, "*");
}

TEST(Decimal, DivideGivesUpTo29DigitsRoundedHalfToEven)
{
    // The natural scale is the dividend's minus the divisor's. 1.00 / 2 has natural scale 2 and
    // gives 0.50; 1.00 / 8 needs a third place and gives 0.125; 1.0000 / 8 has four and keeps
    // 0.1250. With 100 / 0.5 the natural scale would be -1, so the result is written as 200 at
    // scale 0. A quotient too small for 28 places, as 1 / kMax, becomes zero and is no error.
    ExpectAll(
        {
            {"1", "3", "0.3333333333333333333333333333"},
            {"2", "3", "0.6666666666666666666666666667"},
            {"10", "3", "3.3333333333333333333333333333"},
            {"-1", "7", "-0.1428571428571428571428571429"},
            {"1", "-8", "-0.125"},
            // An exact quotient keeps the natural scale; digits the division adds lose their zeros.
            {"1.00", "2", "0.50"},
            {"1", "2", "0.5"},
            {"1.0000", "8", "0.1250"},
            {"1.00", "8", "0.125"},
            {"0.10", "0.04", "2.5"},
            {"100", "0.5", "200"},
            {"1", "0.0000000000000000000000000001", "10000000000000000000000000000"},
            {"123456789", "1000", "123456.789"},
            {"999999", "1000", "999.999"},
            // Halves at the last place that fits go to the even neighbour.
            {kMax, "2", "39614081257132168796771975168"},
            {"79228162514264337593543950333", "2", "39614081257132168796771975166"},
            {"0.0000000000000000000000000015", "10", "0.0000000000000000000000000002"},
            {"0.0000000000000000000000000025", "10", "0.0000000000000000000000000002"},
            {"0.0000000000000000000000000035", "10", "0.0000000000000000000000000004"},
            {"1", kMax, "0.0000000000000000000000000000"},
            // Saturation.
            {kMax, "0.1", kMax},
            {"10", "0.0000000000000000000000000001", kMax},
            {kMax, "-0.5", kMin},
        },
        [](Decimal a, Decimal b) { return a / b; }, "/");
    // The divisor is a zero at scale 2, so the check must look at the magnitude and not compare
    // with a plain 0. Unlike an overflow, division by zero throws and does not saturate.
    EXPECT_THROW((void)(Decimal(1) / Decimal::FromParts(0, 0, 2, false)), std::domain_error);
}

TEST(Decimal, FromFloatKeepsSevenSignificantDigits)
{
    // The rounding starts from the exact value the float holds. 16777217 cannot be held and is
    // 16777216, whose seven digits round up to 16777220. Trailing zeros after the point are not
    // kept, so 0.1f gives "0.1". For 1.23456789e-25 seven digits would need scale 31; scale 28
    // leaves four of them. 4e-29 is under half of the smallest step and becomes 0. Infinities
    // saturate and NaN turns into 0, so this conversion does not throw for them.
    const struct {
        float value;
        const char* want;
    } cases[] = {
        {0.1f, "0.1"},
        {1.1f, "1.1"},
        {-2.5f, "-2.5"},
        {100.0f, "100"},
        {123456789.0f, "123456800"},     // the float is 123456792
        {16777217.0f, "16777220"},       // the float is 16777216
        {1000000.5f, "1000000"},         // exact tie: even
        {1000001.5f, "1000002"},
        {1.23456789e-25f, "0.0000000000000000000000001235"}, // scale 28 limits the digits
        {4e-29f, "0"},
        {1e-30f, "0"},
        {-0.0f, "0"},
        {7.9e28f, "79000000000000000000000000000"},
        {8e28f, kMax},
        {-3.4e38f, kMin},
        {std::numeric_limits<float>::infinity(), kMax},
        {-std::numeric_limits<float>::infinity(), kMin},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decimal(c.value).ToString(), c.want) << c.value;
}

TEST(Decimal, FromDoubleKeepsFifteenSignificantDigits)
{
    // Fifteen digits hide the usual binary error: 0.1 + 0.2 is 0.30000000000000004 as a double and
    // gives "0.3". The row 0x1p96 is one above the largest magnitude. Rounded to fifteen digits it
    // would be 79228162514264300000000000000, which fits, yet kMax is expected, so the range is
    // judged before the digits are cut.
    const struct {
        double value;
        const char* want;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {3.14159265358979, "3.14159265358979"},
        {12345678901234567890.0, "12345678901234600000"},
        {100000000000000.5, "100000000000000"}, // exact tie: even
        {100000000000001.5, "100000000000002"},
        {1e-28, "0.0000000000000000000000000001"},
        {1e-30, "0"},
        {-1e20, "-100000000000000000000"},
        {79228162514264300000000000000.0, "79228162514264300000000000000"},
        {0x1p96, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decimal(c.value).ToString(), c.want) << c.value;
}

TEST(Decimal, ToBinaryGivesTheNearestValue)
{
    EXPECT_EQ(D("0.1").ToFloat(), 0.1f);
    EXPECT_EQ(D("0.1").ToDouble(), 0.1);
    EXPECT_EQ(D("-2.5").ToFloat(), -2.5f);
    // Floats of this size are 8 apart, and 123456792 is the closest to 123456789.
    EXPECT_EQ(D("123456789").ToFloat(), 123456792.0f);
    // 2^96 - 1 needs 96 significant bits and a double has 53, so the nearest double is 2^96
    // itself. Turning that back into a Decimal saturates to MaxValue again.
    EXPECT_EQ(Decimal::MaxValue().ToDouble(), 0x1p96);
    EXPECT_EQ(D("0.0000000000000000000000000001").ToDouble(), 1e-28);
    // A float with more than 24 significant bits' worth of decimal digits
    // must round once, from the decimal, not through a double: 1 + 2^-24 is
    // exactly half way between two floats, and a hair more goes up.
    EXPECT_EQ(D("1.000000059604644775390625").ToFloat(), 1.0f);
    // Doubles near 1 are 2^-52 apart, about 2.2 * 10^-16, so the final 10^-28 would vanish on the
    // way through one. What remained would be the exact tie, which rounds to 1.0f.
    EXPECT_EQ(D("1.0000000596046447753906250001").ToFloat(), std::nextafter(1.0f, 2.0f));
    // Money saved as a float and loaded again keeps seven digits.
    EXPECT_EQ(Decimal(Decimal(123456789).ToFloat()), D("123456800"));
}

TEST(Decimal, RoundToEvenOrAwayFromZero)
{
    // The modes differ only on an exact tie: 2.45 to one digit gives 2.4 or 2.5, while 2.451 lies
    // above the half and gives 2.5 in both. 1.995 becomes 2.00 in both because 199 is odd. Asking
    // for more digits than the value has changes nothing, so 1.5 to two digits stays "1.5", and
    // -0.4 rounds to a zero without a sign.
    const struct {
        const char* value;
        int digits;
        const char* toEven;
        const char* awayFromZero;
    } cases[] = {
        {"2.5", 0, "2", "3"},
        {"3.5", 0, "4", "4"},
        {"-2.5", 0, "-2", "-3"},
        {"2.45", 1, "2.4", "2.5"},
        {"2.451", 1, "2.5", "2.5"},
        {"1.995", 2, "2.00", "2.00"},
        {"-0.4", 0, "0", "0"},
        {"1.5", 2, "1.5", "1.5"},
        {"7.9228162514264337593543950335", 0, "8", "8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D(c.value).Round(c.digits, DecimalRounding::ToEven).ToString(), c.toEven) << c.value;
        EXPECT_EQ(D(c.value).Round(c.digits, DecimalRounding::AwayFromZero).ToString(), c.awayFromZero) << c.value;
    }
    // The digits follow the limits of the scale, 0 to 28, so both neighbours outside that range
    // throw.
    EXPECT_THROW((void)D("1").Round(29), std::invalid_argument);
    EXPECT_THROW((void)D("1").Round(-1), std::invalid_argument);
}

TEST(Decimal, FormatWritesExactlyTheAskedDigits)
{
    // Ties go away from zero here, unlike in arithmetic: 0.125 gives "0.13" and 2.5 gives "3". The
    // output is padded to the asked length, where Round would leave 1.2 alone. The zeros must be
    // added as text: kMax with one digit would need a 30-digit magnitude, and 30 places are beyond
    // the largest scale, yet both are allowed. The carry in 999.5 lengthens the whole part to
    // "1000".
    const struct {
        const char* value;
        int digits;
        const char* want;
    } cases[] = {
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"999.5", 0, "1000"},
        {"-0.4", 0, "0"},
        {"1.005", 2, "1.01"},
        {"0.125", 2, "0.13"},
        {"1.234567", 2, "1.23"},
        {"1.2", 3, "1.200"},
        {"5", 2, "5.00"},
        {"0.00", 0, "0"},
        {"1", 30, "1.000000000000000000000000000000"},
        {kMax, 1, "79228162514264337593543950335.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.value).Format(c.digits), c.want) << c.value << " with " << c.digits;
    EXPECT_THROW((void)D("1").Format(-1), std::invalid_argument);
}
