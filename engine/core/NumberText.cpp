/*
 * Checks number text against a strict grammar, then lets the C library convert it. ParseDouble and
 * ParseFloat differ in the result type and conversion function they give to Parse, which rejects
 * bad text, converts a copy and filters range errors. FormatGeneral goes the other way through
 * snprintf.
 */
#include "engine/core/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds only text to lower case, so word must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// strtod accepts more than from_chars (space, '+', hexadecimal, a prefix of
// the text): the grammar is checked here first, so strtod sees only text it
// reads whole and exactly as from_chars would.
bool IsGeneralNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    if (StartsWithNoCase(text, "inf")) return text.size() == 3 || (text.size() == 8 && StartsWithNoCase(text, "infinity"));
    if (StartsWithNoCase(text, "nan")) {
        text.remove_prefix(3);
        if (text.empty()) return true;
        // Past this test the text has both a '(' and a ')', so size() - 2 below cannot wrap
        // around.
        if (text.front() != '(' || text.back() != ')') return false;
        for (char c : text.substr(1, text.size() - 2))
            if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != '_') return false;
        return true;
    }
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." does not.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == start) return false;
    }
    return i == text.size();
}

template <typename T, typename Convert>
std::optional<T> Parse(std::string_view text, Convert convert)
{
    if (!IsGeneralNumber(text)) return std::nullopt;
    const std::string copy(text);
    // strtod leaves errno alone on success, so an old ERANGE would be mistaken for its own.
    errno = 0;
    char* end = nullptr;
    const T value = convert(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // strtod reports a subnormal result as a range error too; from_chars
    // refuses only what overflows, or underflows to zero.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return std::nullopt;
    // As a double, 1e-310 is subnormal and gets here, while 1e400 and 1e-400 were refused above.
    return value;
}

} // namespace

std::optional<double> ParseDouble(std::string_view text) { return Parse<double>(text, [](const char* s, char** e) { return std::strtod(s, e); }); }

std::optional<float> ParseFloat(std::string_view text) { return Parse<float>(text, [](const char* s, char** e) { return std::strtof(s, e); }); }

char* FormatGeneral(char* first, double value, int precision)
{
    // snprintf also writes a terminating null, so first needs room for 32 characters although the
    // returned end excludes that null.
    const int n = std::snprintf(first, 32, "%.*g", precision, value);
    return first + (n > 0 ? n : 0);
}

} // namespace engine
