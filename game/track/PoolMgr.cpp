#include "game/track/PoolMgr.h"

#include "game/data/Const.h"

#include "engine/core/Log.h"
#include "engine/gui/SpriteStore.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>

namespace game {

bool PoolMgr::HasKey(std::string_view key) const
{
    auto it = pool.find(key);
    return it != pool.end() && !it->second.empty();
}

engine::Node* PoolMgr::GetObj(std::string_view key)
{
    auto it = pool.find(key);
    if (it == pool.end() || it->second.empty()) return nullptr;
    engine::Node* obj = it->second.front();
    it->second.pop_front();
    obj->SetActive(true);
    return obj;
}

void PoolMgr::PushObj(const std::string& key, engine::Node& obj)
{
    auto it = pool.find(key);
    if (it == pool.end()) it = pool.emplace(key, std::deque<engine::Node*>{}).first;
    std::deque<engine::Node*>& list = it->second;
    const bool waiting = std::find(list.begin(), list.end(), &obj) != list.end();
    if (waiting) engine::log::Error("重复对象进入对象池");
    obj.SetActive(false);
    if (!waiting) list.push_back(&obj);
}

const engine::Sprite* PoolMgr::GetCarImgSprite(std::string_view carImgName)
{
    auto it = atlas.find("Car");
    if (it == atlas.end()) {
        const engine::SpriteAtlas* loaded = nullptr;
        try {
            loaded = &engine::SpriteStore::Of(engine::World::Current()).Atlas(Const::carImgPath);
        } catch (const engine::ResourceError& e) {
            throw engine::ResourceError(std::string("PoolMgr::GetCarImgSprite(): ") + e.what());
        }
        it = atlas.emplace("Car", loaded).first;
    }
    return it->second->Find(carImgName);
}

} // namespace game
