#include "engine/platform/web/WebAutomation.h"

#include <emscripten.h>

#include <exception>

namespace engine::web {
namespace {

AutomationHandler& Handler()
{
    static AutomationHandler handler;
    return handler;
}

} // namespace

void ServeAutomation(AutomationHandler handler) { Handler() = std::move(handler); }

} // namespace engine::web

// The reply stays valid until the next request: the page's script copies it
// into a JavaScript string at once.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dg_automation(const char* line)
{
    static std::string reply;
    auto& handler = engine::web::Handler();
    if (!handler) {
        reply = R"({"ok":false,"error":"the game is not running"})";
        return reply.c_str();
    }
    try {
        reply = handler(line ? line : "");
    } catch (const std::exception& e) {
        // The router answers bad requests itself; this is a fault of the game.
        reply = R"({"ok":false,"error":"the game failed: )";
        for (const char c : std::string_view(e.what())) {
            if (c == '"' || c == '\\') reply += '\\';
            reply += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
        reply += "\"}";
    }
    return reply.c_str();
}
