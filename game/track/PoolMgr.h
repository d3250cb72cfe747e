#pragma once
// Scene objects out of use, waiting by key to be handed out again instead of
// being built anew (the track's floors, keyed by floor name), and the sprite
// atlas of car icons. Objects stay where they are in the scene graph while
// they wait; only their active flag changes. The pool observes them: whoever
// made an object keeps it alive (floors live under the track root for good).

#include "game/data/SingleTon.h"
#include "game/track/PoolQueue.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {
class Node;
class SpriteAtlas;
class World;
struct Sprite;
} // namespace engine

namespace game {

class PoolMgr : public SingleTon<PoolMgr> {
public:
    explicit PoolMgr(engine::World& world) : world(world) {}

    // True when the key has at least one object waiting. Objects that no
    // longer exist (freed, or being destroyed) do not count and are never
    // handed out.
    bool HasKey(std::string_view key) const;
    // The object that has waited longest under the key, activated; nullptr
    // when none waits.
    engine::Node* GetObj(std::string_view key);
    // Deactivates obj and queues it under key. An object already waiting
    // under that key is logged as an error and not queued a second time, so
    // one object is never handed out twice.
    void PushObj(const std::string& key, engine::Node& obj);

    // The car icon named carImgName ("icon_" + lower-case car name) from the
    // atlas at Const::carImgPath, loaded on the first request; nullptr when
    // the atlas has no such sprite. Throws engine::ResourceError when the
    // atlas cannot be loaded.
    const engine::Sprite* GetCarImgSprite(std::string_view carImgName);

    // Waiting objects by key, each queue in the order they came back.
    std::map<std::string, PoolQueue, std::less<>> pool;
    // Loaded atlases by key; only "Car" is used.
    std::map<std::string, const engine::SpriteAtlas*, std::less<>> atlas;

private:
    engine::World& world;
};

} // namespace game
