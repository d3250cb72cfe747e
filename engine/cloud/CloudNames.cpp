/*
 * Decides by plain ASCII byte ranges, independent of the locale, whether a name or id has an
 * accepted shape; field names build on the class name rule.
 */
#include "engine/cloud/CloudNames.h"

#include <array>

namespace engine::cloud_names {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool IsValidClassName(std::string_view name)
{
    // The empty test must come first, since front() needs at least one character.
    if (name.empty() || name.size() > 128 || !IsLetter(name.front())) return false;
    for (char c : name)
        if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
    return true;
}

bool IsValidFieldName(std::string_view name)
{
    static constexpr std::array<std::string_view, 4> reserved{"objectId", "createdAt", "updatedAt", "ACL"};
    if (!IsValidClassName(name)) return false;
    // The comparison is case-sensitive: "ACL" is refused, "acl" passes.
    for (std::string_view r : reserved)
        if (name == r) return false;
    return true;
}

bool IsValidObjectId(std::string_view id)
{
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!IsLetter(c) && !IsDigit(c)) return false;
    return true;
}

} // namespace engine::cloud_names
