/*
 * Handle checks a line step by step, and the first check that fails ends it with a Failure reply.
 * A request that passes goes to its handler, which can use the Require functions to pull out typed
 * members; these throw, and Handle turns the exception into a reply. Success and failure are
 * written with the same dump settings, so a reply is one line of ASCII.
 */
#include "engine/automation/CommandRouter.h"

namespace engine {
namespace {

using Json = CommandRouter::Json;

std::string Failure(const std::string& message)
{
    Json reply;
    reply["ok"] = false;
    reply["error"] = message;
    // An indent of -1 keeps the reply on one line, as the line protocol needs. Messages can quote
    // bytes from the client, so invalid UTF-8 is replaced; by default dump would throw on it, and
    // here nothing in Handle would catch that.
    return reply.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Used while building error texts, so it falls back to "?" rather than failing itself when the
// request has no usable name.
std::string CommandOf(const Json& request)
{
    auto it = request.find("cmd");
    return it != request.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

// The reference points into the request and lasts only as long as it does. A member that is null
// counts as present and is turned down by the caller's type check.
const Json& Member(const Json& request, std::string_view key)
{
    auto it = request.find(std::string(key));
    if (it == request.end())
        throw AutomationError("\"" + CommandOf(request) + "\": missing member \"" + std::string(key) + "\"");
    return *it;
}

} // namespace

// Registering a name again replaces its earlier handler.
void CommandRouter::Register(std::string name, Handler handler) { handlers[std::move(name)] = std::move(handler); }

bool CommandRouter::Has(std::string_view name) const { return handlers.find(name) != handlers.end(); }

std::string CommandRouter::Handle(std::string_view line)
{
    // A client waits for one reply per line, so even a blank one gets its answer.
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) return Failure("empty line: expected a JSON command");
    Json request;
    try {
        request = Json::parse(line);
    } catch (const Json::exception& e) {
        // Not only syntax errors: a number too large for a double
        // ("1e99999") is an out_of_range, and must not end the session.
        return Failure(std::string("not a JSON line: ") + e.what());
    }
    if (!request.is_object()) return Failure("a command must be a JSON object");
    auto cmd = request.find("cmd");
    if (cmd == request.end()) return Failure("missing member \"cmd\"");
    if (!cmd->is_string()) return Failure("member \"cmd\" must be a string");
    const std::string name = cmd->get<std::string>();
    auto handler = handlers.find(name);
    if (handler == handlers.end()) return Failure("unknown command \"" + name + "\"");

    try {
        Json body = handler->second(request);
        Json reply;
        reply["ok"] = true;
        // ordered_json keeps insertion order, so "ok" comes first. A body that is not an object,
        // such as null, adds nothing and the reply is just {"ok":true}. A body member named "ok"
        // would overwrite the one set above.
        if (body.is_object())
            for (auto& [key, value] : body.items()) reply[key] = std::move(value);
        return reply.dump(-1, ' ', true, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        return Failure(e.what());
    }
}

std::string CommandRouter::RequireString(const Json& request, std::string_view key)
{
    const Json& v = Member(request, key);
    if (!v.is_string()) throw AutomationError("\"" + CommandOf(request) + "\": member \"" + std::string(key) + "\" must be a string");
    return v.get<std::string>();
}

long long CommandRouter::RequireInt(const Json& request, std::string_view key)
{
    const Json& v = Member(request, key);
    // Goes by how the number was written: 3 passes, while 3.0 is parsed as floating point and is
    // refused.
    if (!v.is_number_integer())
        throw AutomationError("\"" + CommandOf(request) + "\": member \"" + std::string(key) + "\" must be a whole number");
    return v.get<long long>();
}

double CommandRouter::RequireNumber(const Json& request, std::string_view key)
{
    const Json& v = Member(request, key);
    // Whole and fractional numbers both pass, so 3 arrives as 3.0.
    if (!v.is_number()) throw AutomationError("\"" + CommandOf(request) + "\": member \"" + std::string(key) + "\" must be a number");
    return v.get<double>();
}

} // namespace engine
