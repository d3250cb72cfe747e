#include "engine/platform/ProcessClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Fields 3 to 21 of a real line, then the start time (field 22) and a few more.
const std::string kMiddle = " S 1 4321 4321 0 -1 4194560 1234 0 0 0 12 3 0 0 20 0 1 0 ";
const std::string kTail = " 123456789 2345 18446744073709551615 1 1 0 0 0 0 0 4096";

} // namespace

TEST(ProcessClock, TheStartTimeIsFieldTwentyTwoCountedAfterTheCommandName)
{
    struct Case {
        std::string line;
        std::optional<std::uint64_t> ticks;
    };
    const Case cases[] = {
        {"4321 (drift-garage)" + kMiddle + "987654" + kTail, 987654},
        // A command name may hold spaces and parentheses of its own.
        {"4321 (a) b (c))" + kMiddle + "42" + kTail, 42},
        {"4321 (x)" + kMiddle + "7", 7},
        // Too few fields, a start time that is not a number, no command name.
        {"4321 (drift-garage) S 1 4321", std::nullopt},
        {"4321 (drift-garage)" + kMiddle + "12ab" + kTail, std::nullopt},
        {"4321 drift-garage" + kMiddle + "987654" + kTail, std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::ParseProcStatStartTicks(c.line), c.ticks) << c.line;
}

TEST(ProcessClock, ThisProcessHasBeenRunningForSomeTime)
{
    const auto ms = engine::MillisecondsSinceProcessStart();
    ASSERT_TRUE(ms.has_value()) << "Linux has /proc/self/stat";
    // The kernel keeps the start in whole clock ticks, rounded down.
    EXPECT_GE(*ms, 0.0);
}
