/*
 * Feeds command lines to a router as text and compares the reply text, so member order and
 * escaping count as well as content. Two handlers are registered first, one that reads a member
 * and one that throws; Handle then picks one by "cmd" and turns a handler's result or a fault into
 * a single JSON reply.
 */
#include "engine/automation/CommandRouter.h"

#include <gtest/gtest.h>

using engine::AutomationError;
using engine::CommandRouter;

TEST(CommandRouter, RepliesOkWithHandlerMembersOrNamesTheFault)
{
    CommandRouter router;
    router.Register("echo", [](const CommandRouter::Json& r) {
        return CommandRouter::Json{{"said", CommandRouter::RequireString(r, "text")}};
    });
    // The explicit return type is needed: a lambda that only throws would be deduced to return
    // void.
    router.Register("boom", [](const CommandRouter::Json&) -> CommandRouter::Json { throw AutomationError("no such node \"x\""); });

    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        {R"({"cmd":"echo","text":"hi"})", R"({"ok":true,"said":"hi"})"},
        {R"({"cmd":"echo"})", R"({"ok":false,"error":"\"echo\": missing member \"text\""})"},
        {R"({"cmd":"echo","text":3})", R"({"ok":false,"error":"\"echo\": member \"text\" must be a string"})"},
        {R"({"cmd":"nope"})", R"({"ok":false,"error":"unknown command \"nope\""})"},
        {R"({"cmd":5})", R"({"ok":false,"error":"member \"cmd\" must be a string"})"},
        {R"([1,2])", R"({"ok":false,"error":"a command must be a JSON object"})"},
        {R"({"text":"x"})", R"({"ok":false,"error":"missing member \"cmd\""})"},
        {R"({"cmd":"boom"})", R"({"ok":false,"error":"no such node \"x\""})"},
        {"", R"({"ok":false,"error":"empty line: expected a JSON command"})"},
        {" \t ", R"({"ok":false,"error":"empty line: expected a JSON command"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(router.Handle(c.line), c.reply) << c.line;
    // Only the start is compared, as the parser's own words follow. The number 1e99999 overflows a
    // double and spoils the line although "echo" never reads "n".
    for (const char* notJson : {"{not json", R"({"cmd":"echo","text":"hi","n":1e99999})"})
        EXPECT_NE(router.Handle(notJson).find(R"({"ok":false,"error":"not a JSON line: )"), std::string::npos) << notJson;
}
