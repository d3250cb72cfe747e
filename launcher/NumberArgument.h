#pragma once
// Numbers given on the command line, read strictly: the whole text must be
// the number, written in decimal, and lie in the option's range. A value
// that only starts with a number, overflows, or is inf or nan is refused
// rather than clamped or wrapped, so a typo never runs the game on a value
// nobody asked for.

#include <cstdint>
#include <optional>
#include <string_view>

// A whole number from min to max ("12", "-3"); no sign other than a leading
// minus, no spaces, no fraction or exponent.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min, std::int64_t max);
// A whole number from 0 to 2^64 - 1.
std::optional<std::uint64_t> ParseUnsignedNumber(std::string_view text);
// A finite number ("1.5", "-2e3") no larger than maxMagnitude either way.
std::optional<double> ParseFiniteNumber(std::string_view text, double maxMagnitude);
