/*
 * Hands scene objects out again by key: PushObj switches one off and queues it, and GetObj
 * switches on the longest-waiting one that still exists. The queues hold handles, so an object
 * destroyed while it waits is noticed through Gone and passed over. GetCarImgSprite works apart
 * from the queues, with a map of its own.
 */
#include "game/track/PoolMgr.h"

#include "game/data/Const.h"

#include "engine/core/Log.h"
#include "engine/gui/SpriteStore.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>

namespace game {

namespace {

// A pooled object that was freed, or is being destroyed, can never be handed out.
bool Gone(const engine::NodeHandle& handle)
{
    const engine::Node* node = handle.Get();
    return !node || node->IsDestroyed();
}

} // namespace

bool PoolMgr::HasKey(std::string_view key) const
{
    // Dead handles are not counted but stay queued, and GetObj drops them when they reach the
    // front. True therefore means that a GetObj straight after it finds an object.
    auto it = pool.find(key);
    return it != pool.end() && std::any_of(it->second.begin(), it->second.end(), [](const auto& h) { return !Gone(h); });
}

engine::Node* PoolMgr::GetObj(std::string_view key)
{
    auto it = pool.find(key);
    if (it == pool.end()) return nullptr;
    PoolQueue& list = it->second;
    while (!list.empty() && Gone(list.front())) list.pop_front();
    if (list.empty()) return nullptr;
    engine::Node* obj = list.front().Get();
    list.pop_front();
    obj->SetActive(true);
    return obj;
}

void PoolMgr::PushObj(const std::string& key, engine::Node& obj)
{
    auto it = pool.find(key);
    if (it == pool.end()) it = pool.emplace(key, PoolQueue{}).first;
    PoolQueue& list = it->second;
    const bool waiting = std::find(list.begin(), list.end(), obj.Handle()) != list.end();
    if (waiting) engine::log::Error("重复对象进入对象池");
    obj.SetActive(false);
    if (!waiting) list.push_back(obj);
}

const engine::Sprite* PoolMgr::GetCarImgSprite(std::string_view carImgName)
{
    auto it = atlas.find("Car");
    if (it == atlas.end()) {
        const engine::SpriteAtlas* loaded = nullptr;
        try {
            loaded = &engine::SpriteStore::Of(world).Atlas(Const::carImgPath);
        } catch (const engine::ResourceError& e) {
            throw engine::ResourceError(std::string("PoolMgr::GetCarImgSprite(): ") + e.what());
        }
        // Stored after a successful load, so a failed one leaves no entry and the next call tries
        // again.
        it = atlas.emplace("Car", loaded).first;
    }
    return it->second->Find(carImgName);
}

} // namespace game
