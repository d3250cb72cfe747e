/*
 * Fills a World with the services the game runs on, then instantiates the start scene in it. Each
 * optional pointer in GameServices is tested for null: a handed-in object is used as it is, an
 * empty slot gets a default built from settings or folders, and ownership then moves into the
 * World. Later services are built from earlier ones, so the order of the blocks matters.
 * LoadStartScene fetches the template store that InstallGameServices registers, so the install has
 * to come first.
 */
#include "game/app/GameApp.h"

#include "game/ads/RewardedVideoService.h"
#include "game/app/ComponentTypes.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/SoundSettings.h"

#include "engine/adnet/AdSettings.h"
#include "engine/adnet/SimulatedAdNetwork.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/CloudStore.h"
#include "engine/core/Log.h"
#include "engine/graphics/ImageCache.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/UiSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/AudioDrivers.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/world/TemplateStore.h"
#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"
#include "engine/storage/StorageFolder.h"

namespace game {

void InstallGameServices(engine::World& world, GameServices services)
{
    // The registry is filled before the move, because the template store takes it over and the
    // local one is spent afterwards.
    engine::ComponentRegistry registry;
    RegisterComponentTypes(registry);
    world.SetService(std::make_unique<engine::TemplateStore>(world, std::move(registry)));
    // A headless run lays screens and tracks out by the pictures' sizes; an
    // offscreen screenshot decodes what it draws then.
    world.SetService(std::make_unique<engine::ImageCache>(world.Resources(),
                                                          services.headless ? engine::PixelLoad::WhenDrawn : engine::PixelLoad::Now));
    engine::SpriteStore::Of(world);
    engine::UiSystem& ui = engine::UiSystem::Install(world);
    engine::PhysicsWorld::Install(world);

    if (!services.audio) {
        if (services.headless) services.audio = std::make_unique<engine::SilentAudioDevice>(world.Resources());
        else {
            engine::AvoidAlsaWithoutSoundCards();
            services.audio = std::make_unique<engine::SdlAudioDevice>(world.Resources());
        }
    }
    world.SetService<engine::AudioDevice>(std::move(services.audio));

    // Remembered before the store is filled in and moved away, because the sound switches further
    // down still need to know whether the caller supplied one.
    const bool ownStore = !services.store;
    if (ownStore) {
        const auto folder = services.dataDir.empty() ? engine::DefaultStorageFolder() : services.dataDir;
        try {
            services.store = std::make_unique<engine::SqliteKeyValueStore>(folder);
        } catch (const engine::StorageError& e) {
            // A store that fails to open does not stop the installation: services.store stays
            // null, no KeyValueStore is registered here, and GameMain looks for the recorded
            // failure when it decides what the loading screen shows.
            engine::log::Error("本地存储打开失败: {}", e.what());
            world.SetService(std::make_unique<StorageOpenFailure>(StorageOpenFailure{e.what()}));
        }
    }
    if (services.store) world.SetService<engine::KeyValueStore>(std::move(services.store));
    // The switches live beside the save; a store handed in by a test keeps
    // them in memory unless a save folder was named too.
    std::filesystem::path switches;
    // With a handed-in store and no dataDir the path stays empty; with a handed-in store and
    // dataDir "/tmp/a" it becomes that folder plus the file name.
    if (ownStore || !services.dataDir.empty())
        switches = (services.dataDir.empty() ? engine::DefaultStorageFolder() : services.dataDir) / SoundSettings::kFileName;
    world.SetService(std::make_unique<SoundSettings>(std::move(switches)));
    // Every button of every screen clicks.
    ui.onButtonClicked.AddListener([] {
        // The manager is looked up at each click rather than captured, so a click while there is
        // none simply makes no sound.
        if (AudioMgr* audio = AudioMgr::TryIns()) audio->PlayOnce("Click");
    });

    const engine::CloudSettings cloudSettings = engine::CloudSettings::Load();
    // The storage start-up initialises the cloud client with its id and key.
    world.SetService(std::make_unique<engine::CloudSettings>(cloudSettings));
    if (!services.cloud) services.cloud = engine::CloudStore::Create(cloudSettings, world.MainQueue());
    world.SetService<engine::CloudStore>(std::move(services.cloud));

    // The first match wins: a handed-in source, then a fixed adId, then the device's own, whose
    // fallback folder is the cloud settings' local directory.
    if (!services.advertisingId) {
        if (!services.adId.empty()) {
            services.advertisingId = std::make_unique<engine::FixedAdvertisingId>(services.adId);
        } else {
            engine::DesktopAdvertisingIdDef def;
            def.fallbackFolder = cloudSettings.localDir;
            services.advertisingId = engine::CreateDeviceAdvertisingId(std::move(def));
        }
    }
    world.SetService<engine::AdvertisingIdSource>(std::move(services.advertisingId));

    // SetService returns the stored object, so the network is given the settings the World owns
    // and not a temporary.
    const engine::AdSettings& adSettings = world.SetService(std::make_unique<engine::AdSettings>(engine::AdSettings::Load()));
    if (!services.adNetwork) services.adNetwork = std::make_unique<engine::SimulatedAdNetwork>(world, adSettings);
    world.SetService<engine::AdNetwork>(std::move(services.adNetwork));
    // The free coins panel's own video service, started at once: its first video loads while the game boots.
    const engine::AdSettings coinsAds = RewardedVideoService::LoadSettings();
    world.SetService(std::make_unique<RewardedVideoService>(world, std::make_unique<engine::SimulatedAdNetwork>(world, coinsAds), coinsAds)).Init();
}

engine::Node& LoadStartScene(engine::World& world)
{
    auto& node = world.GetService<engine::TemplateStore>().Instantiate(kStartScenePath);
    node.SetName(engine::TemplateStore::WithoutCloneSuffix(node.Name()));
    return node;
}

} // namespace game
