#pragma once
// The config tables under "Cfg/": each is parsed on its first request and
// then kept for the rest of the run, so every later request is a map lookup
// and hands back the very same node. Tables are read-only.

#include "engine/core/Json.h"
#include "engine/resources/ResourceStore.h"
#include "game/data/SingleTon.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace game {

class CfgMgr : public SingleTon<CfgMgr> {
public:
    // Reads from the World's resource store.
    explicit CfgMgr(engine::World& world);
    explicit CfgMgr(const engine::ResourceStore& store);

    // The whole table: rows keyed "1", "2", ..., each an object of columns.
    // Throws when the table is missing or is not a JSON object; a table that
    // failed is not kept, so the next request reads it again.
    engine::JsonNode GetCfg(std::string_view cfgName);

    // Parsed tables by name, filled on demand and never emptied.
    std::map<std::string, engine::JsonDocument, std::less<>> cfgDic;
    std::string cfgPath = "Cfg/";

private:
    std::string LoadCfg(std::string_view cfgName) const;

    const engine::ResourceStore& resources;
};

} // namespace game
