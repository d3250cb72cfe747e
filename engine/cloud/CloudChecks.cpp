/*
 * Checks credentials and requests before they are sent, and cleans text that comes back.
 * CheckCredentials throws, while CheckSave and CheckQuery return the first problem they find, or
 * nullopt when the request may go ahead. Each message starts with the calling function and leaves
 * out the refused value, so it can be logged.
 */
#include "engine/cloud/CloudChecks.h"

#include "engine/cloud/CloudNames.h"

#include <fmt/format.h>

#include <stdexcept>

namespace engine::cloud_checks {

namespace {

bool HasControl(std::string_view text)
{
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and count as
    // control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

} // namespace

void CheckCredentials(std::string_view function, std::string_view appId, std::string_view key)
{
    if (appId.empty()) throw std::invalid_argument(fmt::format("{}: empty application id", function));
    if (HasControl(appId)) throw std::invalid_argument(fmt::format("{}: the application id holds a control character", function));
    if (HasControl(key)) throw std::invalid_argument(fmt::format("{}: the key holds a control character", function));
}

std::optional<CloudError> CheckSave(std::string_view function, const CloudObject& object)
{
    // An object without an id is created by its save, so only an id that is present is checked. An
    // empty reference makes IsNew() throw std::logic_error instead of returning an error.
    if (!object.IsNew() && !cloud_names::IsValidObjectId(object.Id()))
        return CloudError{CloudErrorKind::InvalidArgument, 0, 0,
                          fmt::format("{}: malformed object id for class {}", function, object.ClassName())};
    for (const auto& [name, value] : object.Fields()) {
        if (value.find('\0') != std::string::npos)
            return CloudError{CloudErrorKind::InvalidArgument, 0, 0,
                              fmt::format("{}: field \"{}\" holds a NUL character", function, name)};
    }
    return std::nullopt;
}

std::optional<CloudError> CheckQuery(std::string_view function, const CloudQuery& query)
{
    for (const auto& [name, value] : query.Constraints()) {
        if (value.find('\0') != std::string::npos)
            return CloudError{CloudErrorKind::InvalidArgument, 0, 0,
                              fmt::format("{}: the value for \"{}\" holds a NUL character", function, name)};
    }
    return std::nullopt;
}

CloudError NotInitialised(std::string_view function)
{
    return CloudError{CloudErrorKind::NotInitialised, 0, 0, fmt::format("{}: Initialize() was not called", function)};
}

std::string Sanitise(std::string_view text, std::string_view secret, std::size_t maxBytes)
{
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (std::size_t i = 0; i < text.size() && out.size() < maxBytes;) {
        // Compares the raw text, even beyond the maxBytes limit, so a secret that straddles the
        // cut is still masked whole. With the secret "ab", "xab\n" becomes "x***?". An empty
        // secret would match at every position without moving i, hence the guard.
        if (!secret.empty() && text.substr(i, secret.size()) == secret) {
            out += "***";
            i += secret.size();
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
        ++i;
    }
    if (text.size() > maxBytes && out.size() >= maxBytes) out += "...";
    return out;
}

} // namespace engine::cloud_checks
