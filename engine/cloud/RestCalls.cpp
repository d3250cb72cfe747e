/*
 * Builds the REST requests and interprets their answers, without sending anything. CountCall(),
 * FirstCall() and SaveCall() check their input and return a Call with method, target and body;
 * Headers() adds what goes with it. Once the sender has an Answer, the matching Result function
 * passes it to ErrorFor() or to a reader, depending on the status. CheckBaseUrl() and
 * TrimmedBaseUrl() deal with the server address that the targets are appended to. No state is kept
 * here, so whoever sends the request must carry call.what and isNew over to the result.
 */
#include "engine/cloud/RestCalls.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/RestCloudStore.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace engine::rest_calls {

namespace {

using rest_answer::Answer;

std::string Lower(std::string text)
{
    // The unsigned char parameter is needed: tolower() is undefined for negative values, which
    // bytes above 127 would be in a signed char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Expects a lower-case host, with an IPv6 address in brackets. No name is looked up, so another
// name that resolves to this machine does not count.
bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]") return true;
    in_addr v4 {};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// Percent-encoding for a query value: everything but the unreserved characters.
std::string UrlEncode(std::string_view text)
{
    std::string out;
    // Room for the worst case, in which each byte becomes three characters.
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // Works byte by byte, so {"a":"b c"} becomes %7B%22a%22%3A%22b%20c%22%7D and a two-byte
        // UTF-8 character becomes two escapes.
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

// JSON text of name/value pairs; nullopt when a value is not valid UTF-8.
template <typename Pairs>
std::optional<std::string> JsonObjectText(const Pairs& pairs)
{
    // Starts as an object, so that no pairs give {} and not null.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [name, value] : pairs) doc[name] = value;
    try {
        // Bad UTF-8 shows up only here: assigning a value does not check it, while dump() throws
        // type_error.
        return doc.dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

// The text for messages gets the path without the query, so the values searched for do not appear
// in errors.
Call MakeCall(std::string_view function, const char* method, const std::string& path, std::string query = {})
{
    Call call;
    call.method = method;
    call.what = fmt::format("{}: {} {}", function, method, path);
    call.target = path + query;
    return call;
}

CloudError NotUtf8(std::string_view function, std::string_view what)
{
    return CloudError{CloudErrorKind::InvalidArgument, 0, 0, fmt::format("{}: a {} is not valid UTF-8", function, what)};
}

// Shared by the count and first-match requests. The rest parameter is appended unencoded, so it
// must already be fit for a URL. Counting MyData objects with a = b gives
// /classes/MyData?where=%7B%22a%22%3A%22b%22%7D&count=1&limit=0.
CloudResult<Call> QueryCall(std::string_view function, const CloudQuery& query, std::string_view rest)
{
    if (auto error = cloud_checks::CheckQuery(function, query)) return std::move(*error);
    const auto where = JsonObjectText(query.Constraints());
    if (!where) return NotUtf8(function, "value");
    return MakeCall(function, "GET", "/classes/" + query.ClassName(), "?where=" + UrlEncode(*where) + std::string(rest));
}

// Redirects count as failures too: a 302 goes to ErrorFor() and becomes an HttpError.
bool Success(const Answer& answer) { return answer.status >= 200 && answer.status <= 299; }

} // namespace

CloudResult<Call> CountCall(std::string_view function, const CloudQuery& query)
{
    // The limit of 0 asks for the number alone, without any objects.
    return QueryCall(function, query, "&count=1&limit=0");
}

CloudResult<Call> FirstCall(std::string_view function, const CloudQuery& query)
{
    // The same order as in the embedded store, oldest first and ties by id, so both pick the same
    // kind of first match.
    return QueryCall(function, query, "&order=createdAt,objectId&limit=1");
}

CloudResult<Call> SaveCall(std::string_view function, const CloudObject& object)
{
    if (auto error = cloud_checks::CheckSave(function, object)) return std::move(*error);
    // Only the fields: an objectId in an update body renames the object on
    // some back ends, and field names can never be objectId anyway.
    const auto body = JsonObjectText(object.Fields());
    if (!body) return NotUtf8(function, "field");
    // A new object is POSTed to its class and the server picks the id; an existing one is PUT to
    // /classes/<class>/<id>.
    const bool isNew = object.IsNew();
    const std::string path = "/classes/" + object.ClassName() + (isNew ? std::string() : "/" + object.Id());
    Call call = MakeCall(function, isNew ? "POST" : "PUT", path);
    call.body = *body;
    call.hasBody = true;
    return call;
}

std::vector<std::pair<std::string, std::string>> Headers(const Call& call, const std::string& appId,
                                                         const std::string& key)
{
    std::vector<std::pair<std::string, std::string>> headers{{"Accept", "application/json"},
                                                             {"X-Parse-Application-Id", appId}};
    // With no key set the header is left out altogether, not sent empty.
    if (!key.empty()) headers.emplace_back("X-Parse-REST-API-Key", key);
    if (call.hasBody) headers.emplace_back("Content-Type", "application/json");
    return headers;
}

CloudResult<int> CountResult(const Answer& answer, std::string_view what, std::string_view secret)
{
    if (!Success(answer)) return rest_answer::ErrorFor(answer, what, secret);
    return rest_answer::ReadCount(answer, what);
}

CloudResult<rest_answer::ObjectData> FirstResult(const Answer& answer, std::string_view what, std::string_view secret)
{
    if (!Success(answer)) return rest_answer::ErrorFor(answer, what, secret);
    return rest_answer::ReadFirst(answer, what);
}

// Gives the new id after a create and an empty string after an update, where the caller already
// has the id. The isNew passed here must be the one the request was built with, since the two
// answers differ in shape.
CloudResult<std::string> SaveResult(const Answer& answer, bool isNew, std::string_view what, std::string_view secret)
{
    if (!Success(answer)) return rest_answer::ErrorFor(answer, what, secret);
    if (isNew) return rest_answer::ReadCreated(answer, what);
    CloudResult<void> updated = rest_answer::ReadUpdated(answer, what);
    if (!updated) return updated.Error();
    return std::string();
}

std::string TrimmedBaseUrl(std::string base)
{
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Throws std::invalid_argument at the first rule broken. The parts must come from parsing base,
// which is used only in the messages.
void CheckBaseUrl(const RestCloudStoreDef& def, const std::string& base, const std::optional<UrlParts>& parts)
{
    constexpr const char* function = "RestCloudStore::RestCloudStore()";
    if (!parts) throw std::invalid_argument(fmt::format("{}: '{}' is not a URL", function, base));
    const std::string scheme = Lower(parts->scheme);
    const std::string host = Lower(parts->host);
    if (scheme != "https" && scheme != "http")
        throw std::invalid_argument(fmt::format("{}: '{}' is neither https nor http", function, base));
    if (host.empty()) throw std::invalid_argument(fmt::format("{}: '{}' names no host", function, base));
    // This message leaves the URL out, because it would repeat the password.
    if (parts->hasCredentials)
        throw std::invalid_argument(fmt::format("{}: the server URL must not carry a user name or password", function));
    if (parts->hasQueryOrFragment)
        throw std::invalid_argument(fmt::format("{}: '{}' must not have a query or fragment", function, base));
    // Plain http passes only to this machine or when the settings allow it.
    if (scheme == "http" && !IsLoopbackHost(host) && !def.allowInsecureHttp)
        throw std::invalid_argument(fmt::format(
            "{}: '{}' is plain http to another machine, which would send the key in clear; use https "
            "(or allow insecure http in the cloud settings)",
            function, base));
    // Zero is refused as well as negative values.
    if (def.connectTimeout.count() <= 0 || def.totalTimeout.count() <= 0)
        throw std::invalid_argument(fmt::format("{}: time-outs must be positive", function));
}

} // namespace engine::rest_calls
