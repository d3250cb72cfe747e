#include "FuzzGame.h"

#include "FuzzSupport.h"

#include "support/StartSceneGame.h"

#include "game/app/GameApp.h"
#include "game/app/GameAutomation.h"
#include "game/app/GameMgr.h"
#include "engine/loop/FrameLoop.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIType.h"

#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/UtcClock.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fuzz {

namespace {

constexpr std::int64_t kNowSeconds = 1'700'000'000;

std::filesystem::path FreshFolder()
{
    static std::atomic<unsigned> next{0};
    auto path = ScratchDir() / ("game-" + std::to_string(next++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

constexpr int kNotLooked = -3;

// Where the race stands, as far as the state reply tells it apart: no race,
// a race without its car yet, or the car's state.
int RaceMoment()
{
    const game::GameMgr* mgr = game::GameMgr::ins;
    if (!mgr) return -2;
    return mgr->player ? static_cast<int>(mgr->player->m_eState) : -1;
}

} // namespace

struct FuzzGame::Parts {
    engine::OffsetUtcClock* clock = nullptr;
    std::unique_ptr<game_test::StartSceneGame> game;
    engine::World* world = nullptr;
    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<game::GameAutomation> automation;
    engine::Node* scene = nullptr;
};

FuzzGame::FuzzGame(const std::filesystem::path& saveFile, std::unique_ptr<engine::KeyValueStore> store)
    : folder(FreshFolder()), saveFolder(folder / "save"), parts(std::make_unique<Parts>())
{
    std::filesystem::create_directories(saveFolder);
    if (!saveFile.empty()) std::filesystem::copy_file(saveFile, saveFolder / engine::SqliteKeyValueStore::fileName);
    auto clock = std::make_unique<engine::OffsetUtcClock>(
        std::make_unique<engine::ManualUtcClock>(kNowSeconds * engine::kTicksPerSecond));
    parts->clock = clock.get();
    game_test::StartSceneDef def;
    def.resourceRoot = DG_RES_DIR;
    def.seed = 7;
    def.utcClock = std::move(clock);
    // No store given: the game opens its own SQLite save in the save folder.
    def.services.dataDir = saveFolder;
    def.services.adId = "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11";
    def.services.store = std::move(store);
    def.cloudDir = folder / "cloud";
    def.beforeScene = [this](engine::World& world) {
        world.GetService<engine::TemplateStore>().UseSharedParses(GameTemplateParses());
        parts->platform = std::make_unique<engine::HeadlessPlatform>();
        parts->loop = std::make_unique<engine::FrameLoop>(world, *parts->platform, nullptr);
    };
    parts->game = std::make_unique<game_test::StartSceneGame>(std::move(def));
    parts->world = &parts->game->World();
    parts->scene = &parts->game->Scene();
    parts->automation = std::make_unique<game::GameAutomation>(*parts->world, *parts->loop, *parts->clock, true);
}

FuzzGame::~FuzzGame()
{
    // The player's quit: the game saves, then the World goes.
    parts->world->App().NotifyQuit();
    parts.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

engine::World& FuzzGame::GetWorld() { return *parts->world; }

void FuzzGame::DriveItself() { parts->scene->CreateChild("Autopilot")->AddComponent<game::Autopilot>(); }

FuzzGame::Json FuzzGame::Send(std::string_view line)
{
    const std::string reply = parts->automation->Handle(line);
    Json parsed = Json::parse(reply, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean() || reply.find('\n') != std::string::npos) {
        std::fprintf(stderr, "reply is not one JSON object with \"ok\": %s\n", reply.c_str());
        std::abort();
    }
    return parsed;
}

bool FuzzGame::IsOpen(std::string_view screen)
{
    // Asked of the screens themselves, as the state reply lists them: the
    // start-up polls every other frame, and writing the whole state and
    // parsing it back cost more than the frames did.
    if (!game::UIMgr::ins) return false;
    for (const auto& [type, node] : game::UIMgr::ins->uiDic)
        if (game::UITypeName(type) == screen && game::UIMgr::ins->GetUI(type)) return true;
    return false;
}

void FuzzGame::Frames(int n) { Send(R"({"cmd":"frames","n":)" + std::to_string(n) + "}"); }

bool FuzzGame::WaitForStartUp()
{
    // The embedded cloud store answers from its worker: wait in real time
    // too, a few seconds at most.
    // The state as a driver sees it before the first frame (no save, no car).
    State();
    for (int i = 0; i < 2000; ++i) {
        if (game_test::StartSceneGame::StartedUp()) return true;
        const bool init = game::DBMgr::Ins().isInit;
        Frames(2);
        if (!init) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

bool FuzzGame::RunUntilOpen(std::string_view screen, int maxFrames)
{
    // The state reply is read whenever the race has moved on since the last
    // look (the car in another state, a car come or gone), so the replies
    // show every state the car passes through at this poll's grain, without
    // writing and parsing the whole state every 30 frames.
    int seen = kNotLooked;
    for (int done = 0;; done += 30) {
        if (const int now = RaceMoment(); now != seen) {
            State();
            seen = now;
        }
        if (IsOpen(screen)) return true;
        if (done >= maxFrames) return false;
        Frames(30);
    }
}

const std::filesystem::path& FullBoardSave()
{
    static const std::filesystem::path file = [] {
        const auto folder = ScratchDir() / "seed-full-board";
        {
            engine::SqliteKeyValueStore store(folder);
            game::PlayerDate::SlotList slots;
            // Levels 7, 7, 6, 6, ... 2, 2: every neighbouring pair merges.
            for (std::size_t s = 0; s < slots.size(); ++s) slots[s] = std::to_string(7 - static_cast<int>(s / 2));
            store.SetString("UserId", std::to_string(kNowSeconds - 86400 * 30));
            store.SetFloat("Gold", 5e5f);
            store.SetFloat("Diamond", 300.0f);
            store.SetFloat("VideoGetGold", 0.0f);
            store.SetInt("UnlockCarLevel", 8);
            store.SetString("PosCarId", game::PlayerDate::JoinPosCarId(slots));
            store.SetInt("RoadId", 12);
            store.SetString("CarModelId", "7");
            store.SetInt("RanBuyCarId", 1);
            store.SetInt("CarAllLevel", 400);
            store.SetString("LastOutTime", std::to_string(kNowSeconds));
            store.SetInt("PhyNum", 30);
            store.SetFloat("SpeedDoubleSeconds", 0.0f);
            store.SetFloat("SpeedThreeSecods", 0.0f);
            store.SetInt("SpeedIsAllDay", 0);
            store.SetFloat("OffLineGetGold", 0.0f);
            store.SetInt("CarPosUnlockLevel", 8);
            store.SetInt("IsFirstIn", 1);
            store.Commit();
        }
        return folder / engine::SqliteKeyValueStore::fileName;
    }();
    return file;
}

} // namespace fuzz
