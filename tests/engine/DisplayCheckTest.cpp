/*
 * Checks the decision made before a window is opened, and the judgement on the video driver's
 * name. The environment is handed to NoDisplayReason as a plain struct, so no real display or
 * variable is needed. An empty optional means a window may be tried; otherwise it holds the text
 * for the user.
 */
#include "engine/platform/DisplayCheck.h"

#include <gtest/gtest.h>

using engine::DisplayEnvironment;

TEST(DisplayCheck, AWindowIsTriedOnlyWhereADisplayOrTheUsersOwnDriverIsNamed)
{
    struct Case {
        DisplayEnvironment env;
        bool windowTried;
    };
    // Any single hint is enough, so each gets a row of its own; only the row without one must
    // yield a reason.
    const Case cases[] = {
        {{"", "", "", false}, false},
        {{":0", "", "", false}, true},
        {{"", "wayland-1", "", false}, true},
        {{":0", "wayland-0", "", false}, true},
        // A compositor at the default socket serves clients without WAYLAND_DISPLAY.
        {{"", "", "", true}, true},
        // SDL_VIDEODRIVER is the user's decision (kmsdrm on a console, for one).
        {{"", "", "kmsdrm", false}, true},
    };
    for (const Case& c : cases) {
        const auto reason = engine::NoDisplayReason(c.env);
        EXPECT_EQ(!reason.has_value(), c.windowTried) << "DISPLAY='" << c.env.display << "' WAYLAND_DISPLAY='" << c.env.waylandDisplay
                                                      << "' SDL_VIDEODRIVER='" << c.env.videoDriver << "'";
        if (reason) {
            EXPECT_NE(reason->find("no display found"), std::string::npos) << *reason;
        }
    }
}

TEST(DisplayCheck, SdlsFallbackDriversCountAsNoDisplay)
{
    EXPECT_TRUE(engine::IsInvisibleVideoDriver("offscreen"));
    EXPECT_TRUE(engine::IsInvisibleVideoDriver("dummy"));
    for (const char* visible : {"x11", "wayland", "kmsdrm"}) EXPECT_FALSE(engine::IsInvisibleVideoDriver(visible)) << visible;
}
