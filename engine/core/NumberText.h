#pragma once
// Floating-point numbers to and from text without std::from_chars and
// std::to_chars for floating point, which the browser build's C++ library
// lacks. Both behave exactly as those do in their default forms on the
// desktop: one code path everywhere.

#include <optional>
#include <string_view>

namespace engine {

// The whole of `text` as std::from_chars(..., chars_format::general) reads
// it: an optional '-', then decimal digits with an optional fraction and
// exponent, or "inf", "infinity", "nan" or "nan(...)" in any case. No
// leading space, '+' or hexadecimal. Empty when the text is anything else or
// the value does not fit (it overflows, or a non-zero value underflows to
// zero; subnormal values are read).
std::optional<double> ParseDouble(std::string_view text);
std::optional<float> ParseFloat(std::string_view text);

// What std::to_chars(first, last, value, chars_format::general, precision)
// writes (printf's %.*g): returns the end of the text, at most 32
// characters for precision <= 17.
char* FormatGeneral(char* first, double value, int precision);

} // namespace engine
