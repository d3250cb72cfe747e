#include "game/app/GameMain.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/ui/LoadingUI.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/storage/StorageError.h"
#include "engine/world/World.h"

#include <exception>
#include <stdexcept>

namespace game {
namespace {

std::string Describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The save store could not be opened (a damaged or foreign file, a folder
// that cannot be made or written, a full disk) or failed while it was read.
bool IsSaveFailure(const engine::World& world, const std::exception_ptr& error)
{
    if (world.FindService<StorageOpenFailure>()) return true;
    try {
        std::rethrow_exception(error);
    } catch (const engine::StorageError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void GameMain::Start()
{
    AdmobInit();
    InitDB();
}

void GameMain::OnDestroy()
{
    life.reset();
    if (auto* world = FindWorld()) world->GetScheduler().CancelAll(this);
}

void GameMain::AdmobInit()
{
    GoogleMobileAdsMgr* ads = GoogleMobileAdsMgr::Ins;
    if (!ads) {
        engine::log::Warn("GameMain::AdmobInit(): the start scene has no GoogleMobileAdsMgr");
        return;
    }
    try {
        ads->Init();
    } catch (const std::exception& e) {
        engine::log::Warn("GameMain::AdmobInit(): {}", e.what());
    }
    try {
        ads->GetAdId();
    } catch (const std::exception& e) {
        // The data load asks for the identifier again, inside its own guard.
        engine::log::Warn("GameMain::AdmobInit(): {}", e.what());
    }
}

void GameMain::InitDB()
{
    UIMgr::ins->OpenUI(UIType::LoadingUI);
    DBMgr::Ins().InitDB().Then([weak = std::weak_ptr<int>(life), this](const engine::Task<int>& loaded) {
        if (weak.expired()) return;
        // Any error ends the start-up here, with the loading screen still up.
        if (loaded.HasError()) {
            engine::log::Error("GameMain::InitDB(): {}", Describe(loaded.Error()));
            if (IsSaveFailure(GetWorld(), loaded.Error()))
                if (auto* loading = UIMgr::ins->GetUI<LoadingUI>())
                    loading->ShowSaveNotOpened();
            return;
        }
        try {
            PlayerDate::ins->InitData();
        } catch (const std::exception& e) {
            engine::log::Error("GameMain::InitDB(): {}; the saved game was not loaded and is left as it was: nothing "
                               "is saved in this run",
                               e.what());
            return;
        }
        try {
            BeginGame();
        } catch (const std::exception& e) {
            engine::log::Error("GameMain::InitDB(): {}", e.what());
        }
    });
}

void GameMain::BeginGame()
{
    if (PlayerDate::ins->IsFirstIn() != 0) {
        UIMgr::ins->CloseUI(UIType::LoadingUI);
        UIMgr::ins->OpenUI(UIType::MainUI);
        return;
    }
    UIMgr::ins->OpenUI(UIType::LoadingUI);
    GetWorld().GetScheduler().Invoke(this, "FirstIn", 0.7f, [this] { FirstIn(); });
}

void GameMain::FirstIn()
{
    // A race that cannot be built is logged like a failed data load: the
    // loading screen stays up rather than the frame loop going down.
    try {
        GameMgr::ins->StartGame(PlayerDate::ins->CarModelId());
    } catch (const std::exception& e) {
        engine::log::Error("GameMain::FirstIn(): {}", e.what());
    }
}

} // namespace game
