/*
 * Turns the status and body of one HTTP answer into a typed result or a CloudError. Answers that
 * failed go to ErrorFor(), which sorts them by status and server code; the readers take the
 * successful ones, parse the body, check the type of each member they use and report a mismatch as
 * BadResponse. Nothing is kept between calls, so the functions can be used in any order.
 */
#include "engine/cloud/RestAnswer.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudNames.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <optional>

namespace engine::rest_answer {

namespace {

using nlohmann::json;

// Parses with exceptions turned off, so broken text gives a discarded value instead of a throw.
// Valid JSON that is not an object, such as [1] or null, is refused too, which lets the callers
// use find() at once.
std::optional<json> ParseObject(const std::string& body)
{
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// For an answer that has the wrong shape, so the status in the error can well be 200.
CloudError Bad(const Answer& answer, std::string_view what, std::string_view detail)
{
    return CloudError{CloudErrorKind::BadResponse, static_cast<int>(answer.status), 0,
                      fmt::format("{}: HTTP {}: unexpected answer: {}", what, answer.status, detail)};
}

// Returns the number if it is a JSON integer within the range; 3.0 is a float and gives nothing.
// The range must fit in an int, and min must not be above 0, because the first branch does not
// test it.
std::optional<int> WholeInt(const json& value, long long min, long long max)
{
    // Has to come first: is_number_integer() is true for unsigned values as well, and
    // 18446744073709551615 read as a signed number would turn into -1.
    if (value.is_number_unsigned()) {
        const auto v = value.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(max)) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        if (v < min || v > max) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Dropped by name, since a value such as createdAt may be a string and would pass the type test in
// ReadFirst().
bool IsStoreOwnField(const std::string& name)
{
    return name == "objectId" || name == "createdAt" || name == "updatedAt" || name == "ACL";
}

} // namespace

// Works for any body: without a JSON object the code stays 0 and the status alone decides the
// kind.
CloudError ErrorFor(const Answer& answer, std::string_view what, std::string_view secret)
{
    int code = 0;
    std::string text;
    bool isJson = false;
    if (auto doc = ParseObject(answer.body)) {
        isJson = true;
        // A code that is missing, not an integer or too large for an int counts as 0, meaning
        // none.
        if (auto it = doc->find("code"); it != doc->end()) code = WholeInt(*it, INT_MIN, INT_MAX).value_or(0);
        // {code, error}, {error} and, from a crashed request, {code, message}.
        for (const char* member : {"error", "message"}) {
            // "error" wins over "message". An "error" that is not a string is passed over, while
            // an empty one ends the search and leads to "no error text".
            auto it = doc->find(member);
            if (it != doc->end() && it->is_string()) {
                text = it->get<std::string>();
                break;
            }
        }
    }

    CloudErrorKind kind = CloudErrorKind::HttpError;
    // A 404 needs code 101 to mean a missing object. Without it the address itself may be wrong,
    // so it stays HttpError.
    if (answer.status == 401 || answer.status == 403) kind = CloudErrorKind::Unauthorized;
    else if (answer.status == 404 && code == 101) kind = CloudErrorKind::NotFound;
    else if (answer.status >= 500 && answer.status <= 599) kind = CloudErrorKind::ServerError;

    std::string detail;
    // Only this text comes from the server, so it alone goes through Sanitise() with the secret;
    // the other details are fixed.
    if (!text.empty()) detail = cloud_checks::Sanitise(text, secret);
    else if (!isJson && answer.status == 404) detail = "no API at this address (is the server URL right?)";
    else if (!isJson) detail = "the answer is not JSON";
    else detail = "no error text";

    // Left out when 0, so a message reads "HTTP 404, code 101: ..." or just "HTTP 502: ...".
    const std::string codeText = code != 0 ? fmt::format(", code {}", code) : std::string();
    return CloudError{kind, static_cast<int>(answer.status), code,
                      fmt::format("{}: HTTP {}{}: {}", what, answer.status, codeText, detail)};
}

CloudResult<int> ReadCount(const Answer& answer, std::string_view what)
{
    auto doc = ParseObject(answer.body);
    if (!doc) return Bad(answer, what, "not a JSON object");
    auto it = doc->find("count");
    if (it == doc->end()) return Bad(answer, what, "no member \"count\"");
    // Zero is a valid count; -1, 1.5 and 2147483648 are refused.
    if (auto count = WholeInt(*it, 0, INT_MAX)) return *count;
    return Bad(answer, what, "\"count\" is not a whole number from 0 to 2147483647");
}

CloudResult<ObjectData> ReadFirst(const Answer& answer, std::string_view what)
{
    auto doc = ParseObject(answer.body);
    if (!doc) return Bad(answer, what, "not a JSON object");
    auto results = doc->find("results");
    if (results == doc->end() || !results->is_array()) return Bad(answer, what, "no array \"results\"");
    // An empty list is a proper answer, so it gives NotFound, with the successful status and code
    // 0, and not BadResponse.
    if (results->empty())
        return CloudError{CloudErrorKind::NotFound, static_cast<int>(answer.status), 0,
                          fmt::format("{}: no object matches", what)};
    const json& first = results->front();
    if (!first.is_object()) return Bad(answer, what, "the first result is not an object");
    auto id = first.find("objectId");
    // The order of the tests matters: get_ref() throws on a value that is not a string, so the
    // type is tested before the id's form.
    if (id == first.end() || !id->is_string() || !cloud_names::IsValidObjectId(id->get_ref<const std::string&>()))
        return Bad(answer, what, "the first result has no well-formed \"objectId\"");

    ObjectData object;
    object.id = id->get<std::string>();
    for (const auto& [name, value] : first.items()) {
        // Skips a member without failing the object: with a score of 5 and a name of "x", only the
        // name is kept.
        if (IsStoreOwnField(name) || !value.is_string() || !cloud_names::IsValidFieldName(name)) continue;
        object.fields.emplace_back(name, value.get<std::string>());
    }
    return object;
}

CloudResult<std::string> ReadCreated(const Answer& answer, std::string_view what)
{
    auto doc = ParseObject(answer.body);
    if (!doc) return Bad(answer, what, "not a JSON object");
    auto id = doc->find("objectId");
    if (id == doc->end() || !id->is_string() || !cloud_names::IsValidObjectId(id->get_ref<const std::string&>()))
        return Bad(answer, what, "no well-formed \"objectId\"");
    return id->get<std::string>();
}

// The members are not looked at, but an HTML page sent with status 200 still counts as a failure.
CloudResult<void> ReadUpdated(const Answer& answer, std::string_view what)
{
    if (!ParseObject(answer.body)) return Bad(answer, what, "not a JSON object");
    return {};
}

} // namespace engine::rest_answer
