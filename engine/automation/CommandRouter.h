#pragma once
// Turns one protocol line into one reply line: parses the JSON object, finds
// the handler named by its "cmd" member and wraps what the handler returns
// as {"ok":true,...}. Anything wrong (not JSON, not an object, no "cmd", an
// unknown command, a handler that throws) becomes {"ok":false,"error":"..."}
// naming the problem; the caller goes on with the next line.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// What a handler throws for a request it cannot carry out.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CommandRouter {
public:
    using Json = nlohmann::ordered_json;
    // Gets the whole request; returns the members of the reply besides "ok".
    using Handler = std::function<Json(const Json& request)>;

    void Register(std::string name, Handler handler);
    bool Has(std::string_view name) const;

    std::string Handle(std::string_view line);

    // Typed members of a request, with errors naming the command and member.
    static std::string RequireString(const Json& request, std::string_view key);
    static long long RequireInt(const Json& request, std::string_view key);
    static double RequireNumber(const Json& request, std::string_view key);

private:
    std::map<std::string, Handler, std::less<>> handlers;
};

} // namespace engine
