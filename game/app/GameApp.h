#pragma once
// Building the running game: the services a World needs and the start scene.
// The executable and the tests build the game the same way; tests swap in
// their own services (a memory store, a fixed clock) through GameServices.

#include "game/data/StorageOpenFailure.h"

#include "engine/adnet/AdNetwork.h"
#include "engine/audio/AudioDevice.h"
#include "engine/cloud/CloudStore.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/world/World.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace game {

struct GameServices {
    bool headless = true;
    // Save folder; empty: the default ($XDG_DATA_HOME/drift-garage).
    std::filesystem::path dataDir;
    // Fixed advertising id (--ad-id); empty: the device's own.
    std::string adId;
    // Each of these, when set, replaces what would be built from the settings.
    std::unique_ptr<engine::KeyValueStore> store;
    std::unique_ptr<engine::CloudStore> cloud;
    std::unique_ptr<engine::AdvertisingIdSource> advertisingId;
    std::unique_ptr<engine::AudioDevice> audio;
    std::unique_ptr<engine::AdNetwork> adNetwork;
};

// Installs the template store (with every component type), sprites and
// pictures, audio, the UI system, the save store, the cloud store, the
// advertising id and the ad network with its settings into world. A save
// store that cannot be opened is logged and recorded as a
// StorageOpenFailure service instead.
void InstallGameServices(engine::World& world, GameServices services);

// The start scene's template path.
inline constexpr const char* kStartScenePath = "Prefab/StartScene";

// Instantiates the start scene; its components wake, and on the first frame
// the start-up sequence begins.
engine::Node& LoadStartScene(engine::World& world);

} // namespace game
