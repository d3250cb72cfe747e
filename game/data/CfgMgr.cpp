#include "game/data/CfgMgr.h"

#include "engine/world/World.h"

namespace game {

CfgMgr::CfgMgr(engine::World& world) : CfgMgr(world.Resources()) {}

CfgMgr::CfgMgr(const engine::ResourceStore& store) : resources(store) {}

engine::JsonNode CfgMgr::GetCfg(std::string_view cfgName)
{
    if (auto it = cfgDic.find(cfgName); it != cfgDic.end()) return it->second.Root();

    const std::string tableName(cfgName);
    std::string text;
    try {
        text = LoadCfg(cfgName);
    } catch (const engine::ResourceError& e) {
        throw engine::ResourceError("CfgMgr::GetCfg(): table \"" + tableName + "\": " + e.what());
    }
    // Parsing happens before anything is stored, so a broken table leaves
    // no trace and a fixed one loads on the next request.
    engine::JsonDocument doc =
        engine::JsonDocument::Parse(text, "CfgMgr: table \"" + tableName + "\"", {"row", "column"});
    if (!doc.Root().IsObject())
        throw engine::JsonError("CfgMgr::GetCfg(): table \"" + tableName + "\": the top level is not an object of rows");
    return cfgDic.emplace(tableName, std::move(doc)).first->second.Root();
}

std::string CfgMgr::LoadCfg(std::string_view cfgName) const
{
    return resources.LoadText(cfgPath + std::string(cfgName), ".json");
}

} // namespace game
