// The number text helpers against the desktop's own std::from_chars and
// std::to_chars, the behaviour the browser build has to reproduce.
#include "engine/core/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference answer: a number counts only if from_chars succeeds and consumes the whole text.
// For "12abc" it reads 12 and stops at the 'a', so stop != end and the result is nullopt; "1e309"
// fails for double through the out-of-range error.
template <typename T>
std::optional<T> Model(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

template <typename T>
void ExpectSame(std::string_view text, std::optional<T> got)
{
    const auto want = Model<T>(text);
    // Both sides must agree on acceptance before either optional is dereferenced. A failed ASSERT
    // leaves only this helper, so the calling loop goes on to its next text.
    ASSERT_EQ(want.has_value(), got.has_value()) << "\"" << text << "\"";
    if (!want) return;
    // NaN never equals itself and its payload may differ, so only being NaN and the sign are
    // compared.
    if (std::isnan(*want)) {
        EXPECT_TRUE(std::isnan(*got)) << text;
        EXPECT_EQ(std::signbit(*want), std::signbit(*got)) << text;
    } else {
        // Comparing bytes tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&*want, &*got, sizeof(T)), 0) << "\"" << text << "\": " << *want << " vs " << *got;
    }
}

// Each text is parsed as both types, and some separate them: 3.5e38 and 1e-46 fit a double but are
// out of range for a float.
const std::vector<std::string> kTexts = {
    "0", "-0", "1", "1.5", ".5", "5.", "-.5", "1e5", "1E5", "1e+5", "1e-5", "2.5e-3", "123456789012345678901234567890",
    "0.1", "0.30000000000000004", "1.7976931348623157e308", "4.9e-324", "2.2250738585072014e-308",
    "1e309", "-1e309", "1e-400", "3.4028235e38", "3.5e38", "1e-46", "1.17549435e-38",
    "inf", "-inf", "INF", "Infinity", "-infinity", "infin", "nan", "NaN", "-nan", "nan(123)", "nan(abc_1)", "nan(", "nan()",
    "", "-", "+1", " 1", "1 ", "1e", "1e+", "e5", ".", "-.", "0x10", "0x1p3", "1..2", "1.2.3", "1e5.5", "12abc", "١", "--1",
    "00012", "1_000", "1,5",
};

TEST(NumberText, ParsesExactlyAsFromCharsDoes)
{
    for (const auto& text : kTexts) {
        ExpectSame<double>(text, engine::ParseDouble(text));
        ExpectSame<float>(text, engine::ParseFloat(text));
    }
}

TEST(NumberText, ParsesWhatFormattingWroteBackToTheSameBits)
{
    // The fixed seed repeats the same bit patterns on each run; drawing raw bits rather than
    // values also reaches subnormals, infinities and NaNs.
    std::mt19937_64 rng(20261225);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t b = bits(rng);
        double value;
        std::memcpy(&value, &b, sizeof value);
        char text[40];
        // FormatGeneral returns the end of what it wrote, which gives the length. Seventeen
        // significant digits are enough to recover any finite double.
        const std::string_view written(text, static_cast<std::size_t>(engine::FormatGeneral(text, value, 17) - text));
        ExpectSame<double>(written, engine::ParseDouble(written));
        if (!std::isnan(value) && std::isfinite(value)) {
            const auto back = engine::ParseDouble(written);
            ASSERT_TRUE(back) << written;
            EXPECT_EQ(std::memcmp(&value, &*back, sizeof value), 0) << written;
        }
    }
}

TEST(NumberText, FormatsAsToCharsDoes)
{
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::uint64_t> bits;
    // These sit near the switch between fixed and exponent form: at precision 15, 1e15 becomes
    // "1e+15", while at 17 it is written out in full; 1e-4 stays "0.0001" but 1e-5 becomes
    // "1e-05".
    std::vector<double> values = {0.0, -0.0, 1.0, 0.1, 1e15, 1e16, 123456789012345.0, 1234567890123456.0, 1e-5, 1e-4, 0.5,
                                  1.0 / 3.0, 2.0 / 3.0, 1e300, -2.5e-310, INFINITY, -INFINITY, NAN, -NAN, 100.0, 1e21};
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t b = bits(rng);
        double value;
        std::memcpy(&value, &b, sizeof value);
        values.push_back(value);
    }
    for (const double value : values)
        for (const int precision : {1, 6, 7, 15, 17}) {
            // to_chars writes no terminating zero, so both strings are built from their end
            // pointers.
            char want[64];
            const auto res = std::to_chars(want, want + sizeof want, value, std::chars_format::general, precision);
            char got[64];
            char* end = engine::FormatGeneral(got, value, precision);
            ASSERT_EQ(std::string(want, res.ptr), std::string(got, end)) << "precision " << precision;
        }
}

} // namespace
