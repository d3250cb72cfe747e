// The README against the game itself: its options table against --help, and
// its table of log lines against what real sessions print.

#include "Shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBinary = ShellQuote(DG_BINARY);

std::string Readme()
{
    std::ifstream in(std::filesystem::path(DG_SOURCE_DIR) / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the README section under "## title", up to the next section.
std::vector<std::string> Section(const std::string& title)
{
    std::istringstream in(Readme());
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inside = line == "## " + title;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

// The backquoted pieces of a table row's first cell.
std::vector<std::string> FirstCellCode(const std::string& row)
{
    std::vector<std::string> pieces;
    if (row.rfind("| `", 0) != 0) return pieces;
    const std::string cell = row.substr(2, row.find(" |", 2) - 2);
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        pieces.push_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return pieces;
}

std::set<std::string> OptionNames(const std::vector<std::string>& texts)
{
    std::set<std::string> names;
    const std::regex option(R"((^|[ ,])(-[a-zA-Z]|--[a-z][a-z0-9-]*))");
    for (const auto& text : texts)
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
            names.insert((*it)[2]);
    return names;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string all;
    for (const auto& n : names) all += n + " ";
    return all;
}

} // namespace

TEST(ReadmeE2E, TheOptionsTableListsExactlyTheOptionsOfHelp)
{
    const ShellRun help = RunShell(kBinary + " --help");
    ASSERT_EQ(help.exitCode, 0) << help.err;
    // The option column of --help: indented lines that start with a dash.
    std::vector<std::string> helpLines;
    std::istringstream in(help.out);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first > 0 && first < 8 && line[first] == '-')
            helpLines.push_back(line.substr(first, line.find("  ", first) - first));
    }
    std::vector<std::string> tableCells;
    for (const auto& row : Section("Options"))
        for (const auto& code : FirstCellCode(row)) tableCells.push_back(code);

    const std::set<std::string> fromHelp = OptionNames(helpLines);
    const std::set<std::string> fromTable = OptionNames(tableCells);
    ASSERT_GE(fromHelp.size(), 10u) << "--help read wrongly:\n" << help.out;
    std::set<std::string> missing, extra;
    for (const auto& n : fromHelp)
        if (!fromTable.count(n)) missing.insert(n);
    for (const auto& n : fromTable)
        if (!fromHelp.count(n)) extra.insert(n);
    EXPECT_TRUE(missing.empty()) << "README's Options table lacks: " << Joined(missing);
    EXPECT_TRUE(extra.empty()) << "README's Options table lists what --help does not: " << Joined(extra);
}

// Every line that sessions of the real game print is one the README's table
// explains; the sessions include a cloud server that refuses connections, so
// the storage and cloud messages are among them.
TEST(ReadmeE2E, EveryLogLineOfRealSessionsIsExplainedInTheTable)
{
    std::vector<std::regex> explained;
    for (const auto& row : Section("Log lines")) {
        for (const auto& code : FirstCellCode(row)) {
            std::string pattern;
            for (size_t i = 0; i < code.size(); ++i) {
                if (code.compare(i, 3, "...") == 0) {
                    pattern += ".*";
                    i += 2;
                } else if (std::string("\\^$.|?*+()[]{}").find(code[i]) != std::string::npos) {
                    pattern += std::string("\\") + code[i];
                } else {
                    pattern += code[i];
                }
            }
            explained.emplace_back(pattern);
        }
    }
    ASSERT_GE(explained.size(), 10u) << "the Log lines table was not found";

    const auto home = FreshFolder("readme-log");
    auto env = [&](const char* name) {
        return "XDG_DATA_HOME=" + ShellQuote((home / name / "data").string()) + " XDG_CONFIG_HOME=" + ShellQuote((home / name / "config").string());
    };
    // Port 1 on loopback: nothing listens there, so every request is refused
    // at once. A home of its own: with nothing saved the game always asks the
    // cloud first. Each session ends once the storage start-up is over and
    // the first race is on screen, whatever the machine's speed.
    const std::string refusingCloud = " DG_CLOUD_URL=http://127.0.0.1:1/parse DG_CLOUD_APP_ID=readme DG_CLOUD_KEY=readme-key";
    const std::string sessions[] = {
        env("local") + " " + kBinary + " --headless --exit-when-interactive --ad-id=readme-log",
        env("refused") + refusingCloud + " " + kBinary + " --headless --exit-when-interactive --ad-id=readme-log",
        env("local") + " " + kBinary + " --headless --exit-when-interactive --ad-id=readme-log",
    };
    const std::regex prefix(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] \[[a-z]+\] )");
    std::set<std::string> unexplained;
    std::string all;
    for (const auto& session : sessions) {
        const ShellRun run = RunShell(session + " >/dev/null");
        EXPECT_EQ(run.exitCode, 0) << session << "\n" << run.err;
        all += run.err;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);) {
            std::smatch head;
            if (!std::regex_search(line, head, prefix)) {
                unexplained.insert(line + "  (no time and level)");
                continue;
            }
            const std::string message = head.suffix();
            bool found = false;
            for (const auto& e : explained) found = found || std::regex_match(message, e);
            if (!found) unexplained.insert(message);
        }
    }
    for (const char* expected : {"aa:", "云数据读取异常！！！！", "GoogleMobileAdsMgr  init"})
        EXPECT_NE(all.find(expected), std::string::npos) << "the sessions never printed \"" << expected << "\":\n" << all;
    for (const auto& line : unexplained) ADD_FAILURE() << "README's Log lines table does not explain: " << line;
    std::filesystem::remove_all(home);
}
