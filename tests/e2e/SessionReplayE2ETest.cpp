// Deterministic headless runs and recorded sessions, through the real binary:
// the same script gives the same transcript whatever the load, a recorded
// session replays with every digest matching, and a replay stops at the
// first frame where a changed build or a changed recording differs.

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Json = GameProcess::Json;

const char* kAdId = "--ad-id=0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const char* kClockStart = "--clock-start=2026-12-25T12:00:00Z";
constexpr std::int64_t kClockStartSeconds = 1'798'200'000;

std::filesystem::path FreshHome(const std::string& name)
{
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-session-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    return home;
}

// A session that reaches the race, drifts once, shifts the clock, resizes
// the UI twice and leaves through the result screen; fixed, with no polling,
// so its transcript is a function of the build alone.
const std::vector<std::string> kScript = {
    R"({"cmd":"wait","seconds":1})",
    R"({"cmd":"state"})",
    R"({"cmd":"tap","node":"guideBtn"})",
    R"({"cmd":"window","width":720,"height":1280})",
    R"({"cmd":"wait","seconds":3.2})",
    R"({"cmd":"key","key":"left","action":"down"})",
    R"({"cmd":"frames","n":20})",
    R"({"cmd":"key","key":"left","action":"up"})",
    R"({"cmd":"clock","offset":7200})",
    R"({"cmd":"wait","seconds":9})",
    R"({"cmd":"state"})",
    R"({"cmd":"tap","node":"backBtn"})",
    R"({"cmd":"window","width":540,"height":960})",
    R"({"cmd":"pause"})",
    R"({"cmd":"resume"})",
    R"({"cmd":"wait","seconds":2})",
    R"({"cmd":"state"})",
    "",
    R"({"cmd":"quit"})",
};

std::vector<std::string> RunScript(const std::filesystem::path& home, std::vector<std::string> args)
{
    args.push_back(kAdId);
    args.push_back(kClockStart);
    GameProcess game(home, args);
    std::vector<std::string> transcript;
    for (const std::string& line : kScript) transcript.push_back(game.Send(line, std::chrono::seconds(60)).dump());
    EXPECT_EQ(game.Wait(), 0);
    return transcript;
}

struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The binary with these arguments and no input, its save and cloud folders under home.
Finished RunBinary(const std::filesystem::path& home, const std::vector<std::string>& args)
{
    std::filesystem::create_directories(home);
    const auto outFile = home / "stdout.txt";
    const auto errFile = home / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        ExecGame(home, args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Finished run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream o(outFile), e(errFile);
    std::stringstream os, es;
    os << o.rdbuf();
    es << e.rdbuf();
    run.out = os.str();
    run.err = es.str();
    return run;
}

std::vector<Json> ReadLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<Json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

void WriteLines(const std::filesystem::path& file, const std::vector<Json>& lines)
{
    std::ofstream out(file);
    for (const Json& line : lines) out << line.dump() << '\n';
}

// The replay's verdict: the one JSON line it prints.
Json Verdict(const Finished& run)
{
    const auto start = run.out.rfind("{\"replay\"");
    if (start == std::string::npos) return Json::object();
    return Json::parse(run.out.substr(start, run.out.find('\n', start) - start));
}

// A session recorded once for the replay tests.
class SessionReplayE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = FreshHome("recorded");
        recording = home / "session.jsonl";
        transcript = RunScript(home, {"--record", recording.string()});
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(home); }

    static std::vector<Json> Digests()
    {
        std::vector<Json> digests;
        for (const Json& line : ReadLines(recording))
            if (line.contains("digest")) digests.push_back(line);
        return digests;
    }

    static inline std::filesystem::path home;
    static inline std::filesystem::path recording;
    static inline std::vector<std::string> transcript;
};

} // namespace

TEST(DeterministicRunE2E, TenRunsUnderLoadGiveTheSameTranscriptByteForByte)
{
    // Busy threads on every core, so the runs and the cloud store's worker
    // are scheduled as a loaded machine would.
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&] {
            unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) asm volatile("" : "+r"(spin));
        });

    constexpr int kRuns = 10;
    std::vector<std::vector<std::string>> transcripts(kRuns);
    std::vector<std::filesystem::path> homes;
    for (int i = 0; i < kRuns; ++i) homes.push_back(FreshHome("parallel" + std::to_string(i)));
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) runs.emplace_back([&, i] { transcripts[i] = RunScript(homes[i], {}); });
    for (auto& r : runs) r.join();
    stop = true;
    for (auto& t : load) t.join();

    ASSERT_EQ(transcripts[0].size(), kScript.size());
    for (int i = 1; i < kRuns; ++i)
        for (std::size_t line = 0; line < kScript.size(); ++line)
            ASSERT_EQ(transcripts[i][line], transcripts[0][line]) << "run " << i << ", reply to " << kScript[line];

    // Judged against our own arithmetic, not only against each other: the
    // first state comes after exactly 60 frames, with the start-up's cloud
    // work done, and the clock reads the start plus the frames' time.
    const Json first = Json::parse(transcripts[0][1]);
    EXPECT_EQ(first["frame"], 60);
    EXPECT_EQ(first["db"]["isInit"], true) << "the cloud's answers land at a fixed frame, long before frame 60";
    EXPECT_NE(first["player"]["UserId"], "");
    const Json clock = Json::parse(transcripts[0][8]);
    const Json before = Json::parse(transcripts[0][6]);
    EXPECT_EQ(clock["now"], kClockStartSeconds + 7200 + before["frame"].get<std::int64_t>() / 60);
    EXPECT_EQ(Json::parse(transcripts[0][17])["ok"], false) << "the blank line is answered";
    for (const auto& h : homes) std::filesystem::remove_all(h);
}

TEST_F(SessionReplayE2E, AHeadlessReplayMatchesEveryDigestOfTheRecording)
{
    const std::vector<Json> digests = Digests();
    // One a second of the session's 15-odd seconds, and the last frame's.
    ASSERT_GE(digests.size(), 15u);
    const std::vector<Json> lines = ReadLines(recording);
    EXPECT_EQ(lines.front()["session"], "drift-garage");
    EXPECT_EQ(lines.front()["save"], "none");
    EXPECT_EQ(lines.back()["end"], true);
    auto has = [&](const char* member) {
        return std::any_of(lines.begin(), lines.end(), [&](const Json& l) { return l.contains(member); });
    };
    for (const char* member : {"in", "size", "offset", "cloud", "ad"}) EXPECT_TRUE(has(member)) << member;

    const auto replayHome = FreshHome("replay");
    const Finished run = RunBinary(replayHome, {"--headless", "--replay", recording.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Json verdict = Verdict(run);
    EXPECT_EQ(verdict["replay"], "matched") << run.out << run.err;
    EXPECT_EQ(verdict["digests"], digests.size());
    EXPECT_EQ(verdict["frames"], lines.back()["f"]);
    EXPECT_FALSE(std::filesystem::exists(replayHome / "data" / "drift-garage" / "save.db")) << "a replay never writes the player's save";
    std::filesystem::remove_all(replayHome);
}

TEST_F(SessionReplayE2E, AnEditedDigestStopsTheReplayAtItsFrameNamingItsSection)
{
    const std::vector<Json> digests = Digests();
    ASSERT_GE(digests.size(), 6u);
    struct Case {
        std::size_t digest;
        const char* section;
    };
    for (const Case c : {Case{0, "player"}, Case{5, "scene"}, Case{digests.size() - 1, "race"}}) {
        std::vector<Json> lines = ReadLines(recording);
        const std::int64_t frame = digests[c.digest]["f"];
        for (Json& line : lines)
            if (line.contains("digest") && line["f"] == frame) line["digest"][c.section] = "0000000000000000";
        const auto edited = home / "edited.jsonl";
        WriteLines(edited, lines);
        const auto replayHome = FreshHome("edited");
        const Finished run = RunBinary(replayHome, {"--headless", "--replay", edited.string()});
        EXPECT_EQ(run.exitCode, 1);
        const Json verdict = Verdict(run);
        EXPECT_EQ(verdict["replay"], "differs") << run.out;
        EXPECT_EQ(verdict["frame"], frame);
        EXPECT_EQ(verdict["section"], c.section);
        EXPECT_EQ(verdict["replayed"], digests[c.digest]["digest"][c.section]);
        EXPECT_NE(run.err.find("frame " + std::to_string(frame) + ": section \"" + c.section + "\" differs"), std::string::npos) << run.err;
        std::filesystem::remove_all(replayHome);
    }
}

// The ad networks' answers are checked as they come: one the recording
// says failed, or that the recording does not have, stops the replay in
// its frame.
TEST_F(SessionReplayE2E, AnEditedAdAnswerStopsTheReplayInItsFrame)
{
    for (const bool drop : {false, true}) {
        std::vector<Json> lines = ReadLines(recording);
        std::int64_t frame = -1;
        for (std::size_t i = 0; i < lines.size() && frame < 0; ++i)
            if (lines[i].contains("ad")) {
                frame = lines[i]["f"];
                if (drop) lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                else lines[i]["ad"]["event"] = "failedToLoad";
            }
        ASSERT_GT(frame, 0);
        const auto edited = home / "ads.jsonl";
        WriteLines(edited, lines);
        const auto replayHome = FreshHome("ads");
        const Finished run = RunBinary(replayHome, {"--headless", "--replay", edited.string()});
        EXPECT_EQ(run.exitCode, 1);
        const Json verdict = Verdict(run);
        EXPECT_EQ(verdict["frame"], frame) << run.out;
        EXPECT_EQ(verdict["section"], "ads");
        std::filesystem::remove_all(replayHome);
    }
}

// A changed build, made here by changing one table in a copy of the
// resources. The model of where it must stop: the same script recorded with
// the changed tables, compared digest by digest with the original.
TEST_F(SessionReplayE2E, AReplayOfAChangedBuildStopsAtTheFirstDifferingFrameAndSection)
{
    const auto changed = home / "res";
    std::filesystem::copy(DG_RES_DIR, changed, std::filesystem::copy_options::recursive);
    {
        const auto table = changed / "Cfg" / "car_attr.json";
        std::ifstream in(table);
        Json cars = Json::parse(in);
        in.close();
        // Every car a little faster: the race runs differently from the countdown on.
        bool changedOne = false;
        std::function<void(Json&)> speedUp = [&](Json& v) {
            if (v.is_object())
                for (auto& [key, value] : v.items()) {
                    if (value.is_number_float() && key.find("peed") != std::string::npos) {
                        value = value.get<double>() * 1.25;
                        changedOne = true;
                    } else {
                        speedUp(value);
                    }
                }
            else if (v.is_array())
                for (Json& e : v) speedUp(e);
        };
        speedUp(cars);
        ASSERT_TRUE(changedOne) << "car_attr.json has no speed column to change";
        std::ofstream(table) << cars.dump(2);
    }

    const auto modelHome = FreshHome("model");
    const auto modelRecording = modelHome / "changed.jsonl";
    RunScript(modelHome, {"--record", modelRecording.string(), "--res-dir", changed.string()});
    std::int64_t expectedFrame = -1;
    std::string expectedSection;
    const std::vector<Json> original = Digests();
    std::vector<Json> model;
    for (const Json& line : ReadLines(modelRecording))
        if (line.contains("digest")) model.push_back(line);
    for (std::size_t i = 0; i < std::min(original.size(), model.size()) && expectedFrame < 0; ++i) {
        ASSERT_EQ(original[i]["f"], model[i]["f"]);
        for (const auto& [section, value] : original[i]["digest"].items())
            if (model[i]["digest"][section] != value) {
                expectedFrame = original[i]["f"];
                expectedSection = section;
                break;
            }
    }
    ASSERT_GT(expectedFrame, 0) << "the changed tables changed nothing";

    const auto replayHome = FreshHome("changed");
    const Finished run = RunBinary(replayHome, {"--headless", "--replay", recording.string(), "--res-dir", changed.string()});
    EXPECT_EQ(run.exitCode, 1);
    const Json verdict = Verdict(run);
    EXPECT_EQ(verdict["replay"], "differs") << run.out << run.err;
    EXPECT_EQ(verdict["frame"], expectedFrame);
    EXPECT_EQ(verdict["section"], expectedSection);
    std::filesystem::remove_all(replayHome);
    std::filesystem::remove_all(modelHome);
}

TEST_F(SessionReplayE2E, BrokenRecordingsAndAnotherStartingSaveAreRefusedByName)
{
    std::vector<Json> lines = ReadLines(recording);
    struct Case {
        const char* name;
        std::function<void(std::vector<Json>&)> edit;
        const char* error;
    };
    const Case cases[] = {
        {"unknown member", [](std::vector<Json>& l) { l[1]["fly"] = true; }, "line 2: unknown member \"fly\""},
        {"bad event", [](std::vector<Json>& l) {
             for (Json& line : l)
                 if (line.contains("in")) {
                     line["in"][0]["t"] = "teleport";
                     return;
                 }
         }, "unknown event type \"teleport\""},
        {"frames out of order", [](std::vector<Json>& l) { l[2]["f"] = 0; }, "\"f\" must be a frame number from 1"},
        {"another format", [](std::vector<Json>& l) { l[0]["format"] = 99; }, "line 1: format 99"},
        // The save it carries does not match its digest.
        {"edited save", [](std::vector<Json>& l) { l[0]["saveData"].push_back(Json::array({"Gold", "string", "999"})); },
         "does not match its digest"},
        // One that carries only the digest of a save this machine does not have.
        {"another save", [](std::vector<Json>& l) {
             l[0].erase("saveData");
             l[0]["save"] = std::string(64, 'a');
         }, "is not the one"},
    };
    for (const Case& c : cases) {
        std::vector<Json> edited = lines;
        c.edit(edited);
        const auto file = home / "broken.jsonl";
        WriteLines(file, edited);
        const auto replayHome = FreshHome("broken");
        const Finished run = RunBinary(replayHome, {"--headless", "--replay", file.string()});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.name << ": " << run.err;
        std::filesystem::remove_all(replayHome);
    }
}

// A player's bug report: recorded over a save with progress, replayed on a
// machine that has never seen that save (and after the player's own save has
// moved on), it needs nothing but the file.
TEST(SessionBugReportE2E, ARecordingOverAnOldSaveReplaysOnAFreshMachine)
{
    const auto player = FreshHome("player");
    RunScript(player, {});
    const auto report = player / "report.jsonl";
    RunScript(player, {"--record", report.string()});
    const Json header = ReadLines(report).front();
    EXPECT_NE(header["save"], "none");
    EXPECT_FALSE(header["saveData"].empty());
    // The player's save has moved on since; the developer has none at all.
    const auto developer = FreshHome("developer");
    const Finished run = RunBinary(developer, {"--headless", "--replay", report.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Verdict(run)["replay"], "matched") << run.out << run.err;
    EXPECT_FALSE(std::filesystem::exists(developer / "data" / "drift-garage"));
    std::filesystem::remove_all(player);
    std::filesystem::remove_all(developer);
}

// The clock reads the start and then exactly the frames' time: never the
// machine's, and only a UTC time or seconds since 1970 is taken.
TEST(DeterministicRunE2E, TheFixedClockMovesWithTheFramesOnly)
{
    struct Case {
        const char* start;
        std::int64_t seconds;
    };
    for (const Case c : {Case{"1798200000", kClockStartSeconds}, Case{"2026-12-25T12:00:30.5Z", kClockStartSeconds + 30}}) {
        const auto home = FreshHome("clock");
        GameProcess game(home, {std::string("--clock-start=") + c.start});
        EXPECT_EQ(game.Send(R"({"cmd":"clock","offset":0})")["now"], c.seconds) << c.start;
        game.Send(R"({"cmd":"frames","n":150})");
        // 150 frames are 2.5 s: from .5 that is 3 whole seconds on.
        EXPECT_EQ(game.Send(R"({"cmd":"clock","offset":0})")["now"], c.seconds + (c.seconds == kClockStartSeconds ? 2 : 3)) << c.start;
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
        std::filesystem::remove_all(home);
    }
    for (const char* bad : {"2026-02-31T00:00:00Z", "2026-12-25T12:00:00", "-5", "soon"}) {
        const auto home = FreshHome("badclock");
        const Finished run = RunBinary(home, {"--headless", "--frames", "1", std::string("--clock-start=") + bad});
        EXPECT_NE(run.exitCode, 0) << bad;
        EXPECT_NE(run.err.find("expected a UTC time like 2026-12-25T12:00:00Z or seconds since 1970"), std::string::npos) << bad << ": " << run.err;
        std::filesystem::remove_all(home);
    }
}
