/*
 * Builds a game from the start scene with the services a test chose, then drives it and its cloud
 * store from the test's thread. The constructor starts the scene, looks up its singletons and puts
 * counting screens into the screen manager. Asynchronous work finishes through the World's main
 * queue, so the start-up and cloud helpers start a request and let PumpUntil() drain that queue
 * until the result is there. Step() is the separate way forward, the one that runs frames and game
 * time.
 */
#include "support/GameFixture.h"

#include "engine/cloud/CloudSettings.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameApp.h"
#include "game/app/GameMain.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/cloud/LocalCloudStore.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace game_test {
namespace {

// Turns a missing singleton into an exception that names it, before a reference member of
// GameWorld could be bound to null.
template <typename T>
T& Required(T* part, const char* what)
{
    if (!part) throw std::logic_error(std::string("GameWorld: the start scene has no ") + what);
    return *part;
}

// A screen made the way UIMgr makes one, already in its dictionary and closed.
template <typename T, typename... Args>
T& PreparedScreen(game::UIMgr& ui, game::UIType type, Args&&... args)
{
    engine::Node* node = ui.uiRoot->CreateChild(std::string(game::UITypeName(type)));
    auto& screen = node->AddComponent<T>(std::forward<Args>(args)...);
    screen._init();
    node->SetActive(false);
    ui.uiDic[type] = node;
    return screen;
}

} // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dg-data-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the six X in place, so afterwards the pattern
    // holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("TempDir: cannot make " + pattern);
    path = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw for file errors, which matters in a
    // destructor; a folder that cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Members are initialised in the order the header declares them. The game must come first, because
// the references and singletons after it exist only once the scene is built.
GameWorld::GameWorld(GameWorldDef def)
    : game([&] {
          StartSceneDef out;
          out.resourceRoot = DG_TEST_DATA_DIR;
          out.nowSeconds = def.nowSeconds;
          if (!def.saveDir.empty()) out.services.dataDir = def.saveDir;
          // Captures def by reference, so it can be called only while this constructor runs.
          out.moreServices = [&](engine::World& w, game::GameServices& services) {
              if (def.saveDir.empty()) services.store = std::make_unique<engine::MemoryKeyValueStore>();
              // The store gets the same main queue that PumpUntil() drains; with another queue its
              // answers would not arrive there.
              services.cloud = def.makeCloud ? def.makeCloud(w.MainQueue())
                                             : std::make_unique<engine::LocalCloudStore>(
                                                   engine::LocalCloudStoreDef{def.cloudDir}, w.MainQueue());
              services.advertisingId = def.makeAdvertisingId ? def.makeAdvertisingId()
                                                             : std::make_unique<engine::FixedAdvertisingId>(def.adId);
          };
          out.boot = def.withGameMain;
          return out;
      }()),
      world(game.World()),
      clock(*game.Clock()),
      store(world.FindService<engine::KeyValueStore>()),
      cloud(world.GetService<engine::CloudStore>()),
      sceneRoot(game.Scene()),
      uiMgr(Required(game::UIMgr::ins, "UIMgr")),
      gameMgr(Required(game::GameMgr::ins, "GameMgr")),
      player(Required(game::PlayerDate::ins, "PlayerDate")),
      ads(Required(game::GoogleMobileAdsMgr::Ins, "GoogleMobileAdsMgr")),
      mainUI(PreparedScreen<CountingMainUI>(uiMgr, game::UIType::MainUI)),
      offLineUI(PreparedScreen<CountingScreen>(uiMgr, game::UIType::OffLineUI, game::UIType::OffLineUI,
                                               game::UILayer::OffLine))
{
    // Stays null for a store on disk. The cast also gives null if no store was found.
    if (def.saveDir.empty()) memoryStore = dynamic_cast<engine::MemoryKeyValueStore*>(store);
    if (def.withGameMain) gameMain = sceneRoot.GetComponentInChildren<game::GameMain>(true);
}

GameWorld::~GameWorld() = default;

void GameWorld::Step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) world.Step(dt);
}

// The condition is tested before the first drain, so one that already holds returns at once, and
// again after each drain to save a sleep. It may itself call a cloud helper, which pumps in a
// nested loop. The 30 seconds are real time, whatever the game's clock is set to.
bool GameWorld::PumpUntil(const std::function<bool()>& cond)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        world.MainQueue().Drain();
        if (cond()) break;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool GameWorld::RunInitDB()
{
    auto task = game::DBMgr::Ins().InitDB();
    if (!PumpUntil([&] { return task.IsDone(); })) return false;
    // The error is checked first, so the result is fetched only from a task that ended well.
    return !task.HasError() && task.Get() == 1;
}

bool GameWorld::RunStartUp()
{
    // The player data loads from what InitDB left in the store, so it is not started after a
    // failure.
    if (!RunInitDB()) return false;
    player.InitData();
    return player.IsLoaded();
}

namespace {

// The credentials the game itself uses: those of the World's cloud settings.
void InitializeLikeTheGame(engine::World& world, engine::CloudStore& cloud)
{
    if (const auto* settings = world.FindService<engine::CloudSettings>()) cloud.Initialize(settings->appId, settings->key);
    else cloud.Initialize("drift-garage", "");
}

} // namespace

std::string GameWorld::PutCloudObject(const std::string& adid, const std::string& dataText)
{
    InitializeLikeTheGame(world, cloud);
    auto object = engine::CloudObject::New(game::DBMgr::cloudClass);
    object.Set("adid", adid);
    object.Set("data", dataText);
    // Empty means not answered yet; a failed save fills it too, with a result that tests false.
    // The check below needs both.
    std::optional<engine::CloudResult<void>> saved;
    cloud.SaveAsync(object, [&](engine::CloudResult<void> r) { saved.emplace(std::move(r)); });
    if (!PumpUntil([&] { return saved.has_value(); }) || !*saved)
        throw std::runtime_error("GameWorld::PutCloudObject(): the cloud store did not save");
    // Taken only after the save was reported, since the object was made without an id.
    return object.Id();
}


int GameWorld::CloudCount(const std::string& adid)
{
    InitializeLikeTheGame(world, cloud);
    std::optional<engine::CloudResult<int>> count;
    cloud.Query(game::DBMgr::cloudClass).WhereEqualTo("adid", adid).CountAsync([&](engine::CloudResult<int> r) {
        count.emplace(std::move(r));
    });
    // A failed request throws rather than counting as 0, which a test could mistake for a device
    // without objects.
    if (!PumpUntil([&] { return count.has_value(); }) || !*count)
        throw std::runtime_error("GameWorld::CloudCount(): the cloud store did not answer");
    return count->Value();
}

std::optional<engine::CloudObject> GameWorld::CloudFirst(const std::string& adid)
{
    InitializeLikeTheGame(world, cloud);
    std::optional<engine::CloudResult<engine::CloudObject>> found;
    cloud.Query(game::DBMgr::cloudClass).WhereEqualTo("adid", adid).FirstAsync(
        [&](engine::CloudResult<engine::CloudObject> r) { found.emplace(std::move(r)); });
    if (!PumpUntil([&] { return found.has_value(); }))
        throw std::runtime_error("GameWorld::CloudFirst(): the cloud store did not answer");
    // An unsuccessful answer becomes nullopt whatever its cause; only silence throws. This lets
    // tests poll for an object inside PumpUntil().
    if (!*found) return std::nullopt;
    return found->Value();
}

} // namespace game_test
