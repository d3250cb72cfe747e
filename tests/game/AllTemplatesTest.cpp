#include "game/app/ComponentTypes.h"

#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Resource paths ("Prefab/UI/MainUI") of every template file below res/Prefab/.
std::vector<std::string> AllTemplatePaths(const std::filesystem::path& resRoot)
{
    std::vector<std::string> out;
    const auto prefab = resRoot / "Prefab";
    if (!std::filesystem::is_directory(prefab)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefab)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        auto relative = std::filesystem::relative(entry.path(), resRoot);
        relative.replace_extension();
        out.push_back(relative.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Every shipped template parses, is well formed, and names only component
// types the game registers (loading checks each type against the registry).
TEST(AllTemplates, ParseAndNameOnlyRegisteredComponentTypes)
{
    engine::World world{engine::WorldDef{DG_RES_DIR, 1, nullptr}};
    auto& store = world.SetService(std::make_unique<engine::TemplateStore>(world));
    game::RegisterComponentTypes(store.Registry());

    for (const std::string& path : AllTemplatePaths(DG_RES_DIR)) {
        try {
            store.Load(path);
        } catch (const engine::TemplateError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
