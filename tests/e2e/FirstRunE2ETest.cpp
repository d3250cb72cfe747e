// What a newcomer meets on a first run from a terminal: the game and ./play
// on a machine without a display, and the scripts' own help.

#include "Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kBinary = ShellQuote(DG_BINARY);
const std::string kSource = DG_SOURCE_DIR;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Environment(const std::filesystem::path& home, const std::string& display)
{
    // Under the sanitizers: libdbus, which SDL's video start uses, keeps a buffer for good.
    return "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER LSAN_OPTIONS=suppressions=" +
           ShellQuote(kSource + "/tests/e2e/system-leaks.supp") + ":print_suppressions=0 XDG_RUNTIME_DIR=" + ShellQuote((home / "run").string()) +
           " XDG_DATA_HOME=" + ShellQuote((home / "data").string()) + " XDG_CONFIG_HOME=" + ShellQuote((home / "config").string()) +
           " " + display + " ";
}

// The one line that says what happened and what to do.
void ExpectOneNoDisplayLine(const ShellRun& run, const std::string& what)
{
    EXPECT_EQ(run.exitCode, 1) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ":\n" << run.err;
    for (const char* part : {"no display found", "desktop session", "--headless", "xvfb-run ./play"})
        EXPECT_TRUE(Contains(run.err, part)) << what << " lacks \"" << part << "\":\n" << run.err;
}

} // namespace

// Whatever stands in for a display, a window that cannot be shown ends the
// game at once with one line, before the save is opened: a fresh home stays
// empty and a home with progress keeps every byte.
TEST(FirstRunE2E, WithoutADisplayTheGameSaysSoInOneLineAndTouchesNothing)
{
    const auto saved = FreshFolder("nodisplay-saved");
    std::filesystem::create_directories(saved / "run");
    const ShellRun made = RunShell(Environment(saved, "") + kBinary + " --headless --exit-when-interactive --ad-id=nodisplay-test >/dev/null");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(std::filesystem::exists(saved / "data" / "drift-garage" / "save.db"));
    const auto fresh = FreshFolder("nodisplay-fresh");

    struct Case {
        const char* what;
        std::string display;
        bool waylandSocketFile; // a file where a compositor's socket would be
    };
    const Case cases[] = {
        {"no DISPLAY, no WAYLAND_DISPLAY", "", false},
        {"a DISPLAY no X server answers", "DISPLAY=:4717", false},
        // SDL would try Wayland, fail, and settle on its offscreen driver.
        {"a Wayland socket name with no compositor behind it", "", true},
    };
    for (const Case& c : cases) {
        for (const auto& home : {saved, fresh}) {
            std::filesystem::remove_all(home / "run");
            std::filesystem::create_directories(home / "run");
            if (c.waylandSocketFile) std::ofstream(home / "run" / "wayland-0") << "";
            const std::string before = FolderContents(home / "data") + FolderContents(home / "config");
            // --frames bounds a run that would otherwise go on in an invisible window.
            const ShellRun run = RunShell(Environment(home, c.display) + kBinary + " --frames 600 --ad-id=nodisplay-test");
            ExpectOneNoDisplayLine(run, std::string(c.what) + " (" + home.filename().string() + ")");
            EXPECT_EQ(FolderContents(home / "data") + FolderContents(home / "config"), before) << c.what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(fresh / "data")) << "nothing made for a game that never started";
    std::filesystem::remove_all(saved);
    std::filesystem::remove_all(fresh);
}

// ./play answers before it installs or builds anything: a first build takes
// minutes, and without a display it would be for nothing.
TEST(FirstRunE2E, PlayWithoutADisplaySaysSoBeforeBuilding)
{
    const auto home = FreshFolder("play-nodisplay");
    std::filesystem::create_directories(home / "run");
    // Stand-ins for the tools the install and the build would call first.
    std::filesystem::create_directories(home / "bin");
    for (const char* tool : {"cmake", "ninja", "dpkg-query", "apt-get"}) {
        const auto path = home / "bin" / tool;
        std::ofstream(path) << "#!/bin/sh\necho " << tool << " >> " << ShellQuote((home / "called").string()) << "\nexit 1\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    const ShellRun run =
        RunShell(Environment(home, "PATH=" + ShellQuote((home / "bin").string() + ":/usr/bin:/bin")) + "/bin/sh " + ShellQuote(kSource + "/play"));
    EXPECT_FALSE(std::filesystem::exists(home / "called")) << "./play went on to install or build";
    ExpectOneNoDisplayLine(run, "./play");
    EXPECT_FALSE(std::filesystem::exists(home / "data"));
    std::filesystem::remove_all(home);
}

TEST(FirstRunE2E, PlayAndCheckDescribeThemselves)
{
    struct Case {
        const char* script;
        const char* usage;
    };
    for (const Case& c : {Case{"play", "Usage: ./play"}, Case{"check", "Usage: ./check"}}) {
        for (const char* flag : {"--help", "-h"}) {
            const ShellRun run = RunShell("/bin/sh " + ShellQuote(kSource + "/" + c.script) + " " + flag);
            EXPECT_EQ(run.exitCode, 0) << c.script << " " << flag << "\n" << run.err;
            EXPECT_TRUE(Contains(run.out, c.usage)) << c.script << " " << flag << ":\n" << run.out;
            EXPECT_FALSE(Contains(run.out, "cmake [options]")) << c.script << " passed " << flag << " on to CMake";
        }
    }
}
