/*
 * Makes a run repeatable by fixing what it starts from and following its frames. The constructor
 * either loads a recording and prepares a private save folder, or, when recording, captures the
 * current save. Seed has to run before MakeCloud, and both, with MakeClock, before Attach, which
 * writes the seed, clock start and backend name they leave behind into a new recording's header.
 * Attach also moves a loaded recording into the replayer, so the getters for starting values must
 * be called earlier. The frame loop then drives BeforeStep and AfterStep, and Finish closes the
 * recording or prints the verdict.
 */
#include "launcher/LaunchSession.h"

#include "game/app/AutomationSections.h"
#include "engine/loop/FrameLoop.h"

#include "engine/adnet/AdAnswerLog.h"
#include "engine/automation/StateSections.h"
#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/core/Log.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/storage/SaveDigest.h"
#include "engine/storage/StorageFolder.h"
#include "engine/world/World.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#ifndef DG_VERSION
// Builds that define no version all record "unknown", so the version check on replay cannot tell
// them apart.
#define DG_VERSION "unknown"
#endif

namespace {

constexpr double kHeadlessStep = 1.0 / 60.0;

std::filesystem::path SaveFolder(const LaunchOptions& options)
{
    return options.dataDir.empty() ? engine::DefaultStorageFolder() : std::filesystem::path(options.dataDir);
}

std::string BackendName(const engine::CloudStore& store)
{
    // Goes by the concrete class, so it has to be given the store before it is wrapped: a
    // RecordingCloudStore would come out as "other".
    if (dynamic_cast<const engine::LocalCloudStore*>(&store)) return "local";
    if (dynamic_cast<const engine::RestCloudStore*>(&store)) return "rest";
    return "other";
}

engine::ReplayCloudStore::Answers CloudAnswersOf(const engine::Session& session)
{
    engine::ReplayCloudStore::Answers answers;
    // Entries without a "cloud" member are skipped. Answers are keyed by their "q" number and keep
    // the frame they were recorded at; if a number occurs twice, the later entry wins.
    for (const engine::SessionEntry& e : session.entries)
        if (auto it = e.body.find("cloud"); it != e.body.end()) answers[(*it)["q"].get<std::int64_t>()] = {e.frame, *it};
    return answers;
}

nlohmann::ordered_json RowsToJson(const std::vector<engine::SavedRow>& rows)
{
    // Each row becomes an array of key, kind and value, for example ["laps", "int", 3]. RowsFrom
    // reads the same three positions, so the two functions have to change together.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const engine::SavedRow& row : rows) {
        nlohmann::ordered_json value;
        if (row.kind == "int") value = row.integer;
        else if (row.kind == "float") value = row.real;
        else value = row.text;
        out.push_back(nlohmann::ordered_json::array({row.key, row.kind, std::move(value)}));
    }
    return out;
}

// The header's rows, already checked by the reader.
std::vector<engine::SavedRow> RowsFrom(const nlohmann::ordered_json& data)
{
    std::vector<engine::SavedRow> rows;
    for (const auto& r : data) {
        engine::SavedRow row;
        row.key = r[0].get<std::string>();
        row.kind = r[1].get<std::string>();
        // The kind decides which field is filled, and a kind other than "int" or "float" is read
        // as text, mirroring RowsToJson.
        if (row.kind == "int") row.integer = r[2].get<std::int64_t>();
        else if (row.kind == "float") row.real = r[2].get<double>();
        else row.text = r[2].get<std::string>();
        rows.push_back(std::move(row));
    }
    return rows;
}

// A private folder holding a copy of the save the recording started from.
std::filesystem::path CopySaveAside(const std::filesystem::path& from, bool withSave)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "drift-garage-replay-XXXXXX").string();
    // mkdtemp creates the folder and replaces the X's in the string itself, so the path can be
    // taken from pattern only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the replay's copy of the save");
    const std::filesystem::path folder = pattern;
    // Copies just the regular files directly in the folder; subfolders are left out. Without a
    // save, from is not read at all, which is why a caller may pass an empty path.
    if (withSave)
        for (const auto& entry : std::filesystem::directory_iterator(from))
            if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    return folder;
}

} // namespace

// Holds a reference to the caller's options, not a copy, so they have to outlive the session.
LaunchSession::LaunchSession(const LaunchOptions& o) : options(o)
{
    const SessionOptions& session = options.session;
    // Headless frames are stepped by the launcher or by commands, never by
    // the wall clock, so they can wait for the background work that is due.
    awaitJobs = options.headless;
    if (!session.replay.empty()) {
        replaySession = engine::ReadSession(session.replay);
        const engine::SessionHeader& header = replaySession->header;
        if (header.version != DG_VERSION)
            engine::log::Warn("drift-garage: '{}' was recorded by version {}, this is {}: the replay may differ", session.replay,
                              header.version, DG_VERSION);
        if (!header.saveData.is_null()) {
            // The recording carries its save: the replay needs nothing of this machine's.
            replaySaveCopy = CopySaveAside({}, false);
            const std::vector<engine::SavedRow> rows = RowsFrom(header.saveData);
            if (!rows.empty()) engine::WriteSavedRows(replaySaveCopy, rows);
            // The digest is taken from rows read back from the new folder, so it covers the
            // writing as well as the data in the header.
            const std::string rebuilt = engine::SaveDigest(engine::ReadSavedRows(replaySaveCopy));
            if (rebuilt != header.save)
                throw std::runtime_error(fmt::format("the save '{}' carries does not match its digest (recorded {}, rebuilt {})",
                                                     session.replay, header.save, rebuilt));
        } else {
            // A recorded digest of "none" skips the comparison and leaves the replay's folder
            // empty, even if the data folder holds a save now.
            const bool withSave = header.save != "none";
            if (withSave) {
                const std::string found = engine::SaveDigest(SaveFolder(options));
                if (found != header.save)
                    throw std::runtime_error(fmt::format("the save in '{}' is not the one '{}' started from (recorded {}, found {}); "
                                                         "give --data-dir the folder of that save",
                                                         SaveFolder(options).string(), session.replay, header.save, found));
            }
            replaySaveCopy = CopySaveAside(SaveFolder(options), withSave);
        }
    } else if (!session.record.empty()) {
        // Captured before the run can change the save; Attach puts both the digest and the rows
        // into the header later. Both come from one read, so they describe the same state.
        const std::vector<engine::SavedRow> rows = engine::ReadSavedRows(SaveFolder(options));
        startSave = engine::SaveDigest(rows);
        startSaveData = RowsToJson(rows);
    }
}

LaunchSession::~LaunchSession()
{
    // An empty path means no copy was made, as in any run that is not a replay.
    if (replaySaveCopy.empty()) return;
    std::error_code ec;
    // The error code form reports a failed removal through ec, which is ignored, instead of
    // throwing from a destructor.
    std::filesystem::remove_all(replaySaveCopy, ec);
}

std::uint64_t LaunchSession::Seed(std::uint64_t fallback)
{
    // Remembered because MakeCloud derives object ids from it and Attach writes it to the header;
    // until this call it is 0.
    runSeed = replaySession ? replaySession->header.seed : fallback;
    return runSeed;
}

bool LaunchSession::Autopilot() const { return replaySession ? replaySession->header.autopilot : options.autopilot; }

double LaunchSession::ClockOffset() const { return replaySession ? replaySession->header.clockOffset : options.clockOffset; }

std::string LaunchSession::AdId() const { return replaySession ? replaySession->header.adId : options.adId; }

std::string LaunchSession::DataDir() const { return replaySession ? replaySaveCopy.string() : options.dataDir; }

std::unique_ptr<engine::UtcClock> LaunchSession::MakeClock()
{
    // A replay's recorded start overrides the option, and a new recording falls back to the
    // present time only if no start was given. With no start at all, the system clock is used.
    std::optional<std::int64_t> start = options.session.clockStart;
    if (replaySession) start = replaySession->header.clockStart;
    // A recording fixes the clock too, at the real time it starts: its
    // frames' durations then carry the clock, and a replay reads the same times.
    if (!start && !options.session.record.empty()) start = engine::SystemUtcClock().NowTicks();
    if (!start) return std::make_unique<engine::SystemUtcClock>();
    auto clock = std::make_unique<engine::SteppedUtcClock>(*start);
    // The caller owns the clock. AfterStep advances it through this bare pointer, so it has to
    // stay alive while frames run.
    stepped = clock.get();
    return clock;
}

std::unique_ptr<engine::CloudStore> LaunchSession::MakeCloud(engine::World& w)
{
    if (replaySession) {
        auto store = std::make_unique<engine::ReplayCloudStore>(CloudAnswersOf(*replaySession), replaySession->header.cloud, w.MainQueue(),
                                                                [this](std::string message) {
                                                                    // The store is made before Attach creates the
                                                                    // replayer, so the callback looks it up when a
                                                                    // mismatch arrives; one arriving earlier is dropped.
                                                                    if (replayer) replayer->CloudMismatch(std::move(message));
                                                                });
        // Kept so that Attach can hand the store to the replayer; ownership goes to the caller.
        replayCloud = store.get();
        return store;
    }
    std::unique_ptr<engine::CloudStore> store = engine::CloudStore::Create(engine::CloudSettings::Load(), w.MainQueue());
    // Object ids come from the seed too, so a deterministic run names them alike.
    if (awaitJobs)
        if (auto* local = dynamic_cast<engine::LocalCloudStore*>(store.get())) local->SeedIds(runSeed ^ 0x5eedc10dULL);
    // Taken while the store is still unwrapped, and used both by the wrapper below and by the
    // header in Attach.
    cloudBackend = BackendName(*store);
    if (options.session.record.empty()) return store;
    return std::make_unique<engine::RecordingCloudStore>(std::move(store), cloudBackend, [this](nlohmann::ordered_json answer) {
        if (recorder) recorder->NoteCloud(std::move(answer));
    });
}

void LaunchSession::Attach(engine::World& w, engine::FrameLoop& loop, engine::OffsetUtcClock& clock)
{
    world = &w;
    const bool recording = !options.session.record.empty();
    // The digests cover the sections automation's "state" shows.
    if (recording || replaySession) {
        // An existing service is kept with the sections it already has; a new one is made only
        // when none is found.
        if (!w.FindService<engine::StateSections>()) w.SetService(std::make_unique<engine::StateSections>());
        game::AddGameStateSections(w, w.GetService<engine::StateSections>());
    }
    if (recording) {
        engine::SessionHeader header;
        header.version = DG_VERSION;
        header.seed = runSeed;
        header.save = startSave;
        header.saveData = startSaveData;
        // Without a stepped clock the header's start is 0. In a recording MakeClock always makes
        // one, provided it was called before this.
        header.clockStart = stepped ? stepped->StartTicks() : 0;
        header.clockOffset = clock.OffsetSeconds();
        header.step = kHeadlessStep;
        if (auto* ui = w.FindService<engine::UiSystem>())
            header.window = {static_cast<int>(ui->ScreenSize().x), static_cast<int>(ui->ScreenSize().y)};
        if (auto* id = w.FindService<engine::AdvertisingIdSource>()) header.adId = id->Get();
        header.cloud = cloudBackend;
        header.headless = options.headless;
        header.autopilot = options.autopilot;
        recorder = std::make_unique<engine::SessionRecorder>(options.session.record, header, w, clock);
    }
    if (replaySession) {
        // The recording is moved out and the optional cleared, so from here Replaying() relies on
        // replayer, and ReplayWindow() returns nothing.
        replayer = std::make_unique<engine::SessionReplayer>(std::move(*replaySession), w, clock);
        replaySession.reset();
        replayer->SetCloud(replayCloud);
    }
    if (recording || replayer) {
        if (!w.FindService<engine::AdAnswerLog>()) w.SetService(std::make_unique<engine::AdAnswerLog>());
        // The listener captures this session and checks both pointers on each answer: a recorder
        // stores the answer, a replayer observes it. The "error" member is present only when the
        // answer carries an error.
        w.GetService<engine::AdAnswerLog>().listener = [this](const engine::AdAnswer& a) {
            nlohmann::ordered_json answer{{"format", engine::AdFormatName(a.format)}, {"unit", a.unit}, {"event", a.event}};
            if (a.error) answer["error"] = engine::AdErrorCodeName(a.error->code);
            if (recorder) recorder->NoteAd(std::move(answer));
            if (replayer) replayer->ObserveAd(answer);
        };
    }
    // The loop is given this object itself, so the session has to stay in place while frames run.
    loop.SetHook(this);
}

bool LaunchSession::ReplayDone(std::int64_t frames) const
{
    // With a last frame of 300, the run goes on at 299 and stops at 300, or sooner once a
    // difference is found. Before Attach there is no replayer and the answer is false.
    return replayer && (replayer->Difference() || frames >= replayer->LastFrame());
}

int LaunchSession::Finish(std::int64_t frames)
{
    if (recorder) recorder->Finish(frames);
    if (!replayer) return EXIT_SUCCESS;
    nlohmann::ordered_json verdict;
    int code = EXIT_SUCCESS;
    // A difference is tested first, so one found on the last frame is not reported as a match.
    // Only this case gives a failing exit code: a replay ended at frame 120 of 300 reports
    // "stopped" and still returns success.
    if (const auto& d = replayer->Difference()) {
        verdict = {{"replay", "differs"}, {"frame", d->frame}, {"section", d->section}, {"recorded", d->recorded}, {"replayed", d->replayed}};
        engine::log::Error("drift-garage: replay of '{}' stopped at {}", options.session.replay, d->Describe());
        code = EXIT_FAILURE;
    } else if (frames < replayer->LastFrame()) {
        verdict = {{"replay", "stopped"}, {"frame", frames}, {"lastFrame", replayer->LastFrame()}, {"digests", replayer->DigestsMatched()}};
    } else {
        verdict = {{"replay", "matched"}, {"frames", frames}, {"digests", replayer->DigestsMatched()}};
    }
    std::printf("%s\n", verdict.dump().c_str());
    // Flushed at once because stdout may be buffered when it goes to a pipe, and the verdict
    // should not wait for process exit.
    std::fflush(stdout);
    return code;
}

void LaunchSession::BeforeStep(engine::FrameInputs& inputs)
{
    if (recorder) recorder->BeforeStep(inputs);
    if (replayer) replayer->BeforeStep(inputs);
    // In headless runs, due background work is waited for before the step, so the frame it lands
    // on does not depend on thread timing. Before Attach there is no world to wait on.
    if (awaitJobs && world) world->MainQueue().Jobs().Await();
}

void LaunchSession::AfterStep(std::int64_t frame, double dt)
{
    // The clock moves first, so the recorder and the replayer both see the time at the end of the
    // frame. Changing the order on one side only would make their readings disagree.
    if (stepped) stepped->Advance(dt);
    if (recorder) recorder->AfterStep(frame, dt);
    if (replayer) replayer->AfterStep(frame, dt);
}
