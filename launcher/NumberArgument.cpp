/*
 * Turns command-line text into numbers, giving no value unless the whole text parses and lies
 * within the caller's limits.
 */
#include "launcher/NumberArgument.h"

#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

template <typename T> std::optional<T> ParseWhole(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12x" fails because parsing stops before the end, and an overflow sets error. from_chars
    // also takes no leading space or plus sign, and no minus for unsigned types.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max)
{
    const auto value = ParseWhole<std::int64_t>(text);
    if (!value || *value < min || *value > max) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ParseUnsignedNumber(std::string_view text) { return ParseWhole<std::uint64_t>(text); }

std::optional<double> ParseFiniteNumber(std::string_view text, double maxMagnitude)
{
    const auto value = engine::ParseDouble(text);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // rejected too.
    if (!value || !(std::fabs(*value) <= maxMagnitude)) return std::nullopt;
    return value;
}
