/*
 * Times the two halves of opening a templated screen: parsing its JSON from disk and building
 * nodes from the parsed copy. Both benchmarks first write the same generated file under the temp
 * directory, open a World rooted there and register the component the file names. One then loads
 * once and instantiates in the loop, the other makes a new store and loads in each iteration. Each
 * removes the directory when its loop is done.
 */
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

struct Widget : engine::Component {
    std::string text;
    engine::Vec2 size;
    engine::Color tint;
    int order = 0;
    engine::Node* target = nullptr;
};

void RegisterWidget(engine::ComponentRegistry& registry)
{
    registry.Register<Widget>("Widget", [](Widget& w, engine::ComponentEntry& e) {
        w.text = e.Get<std::string>("text", "");
        w.size = e.Get<engine::Vec2>("size", engine::Vec2{});
        w.tint = e.Get<engine::Color>("tint", engine::Color::White());
        w.order = e.Get<int>("order", 0);
        // The callback holds a reference to the widget, so it is good only while that component
        // stays at its address.
        e.NodeRef("target", [&w](engine::Node& n) { w.target = &n; }, false);
    });
}

// A screen-sized template: a root, 7 panels, 6 items in each (50 nodes),
// one widget with a few properties on every node, a node reference on each panel.
std::filesystem::path WriteScreenTemplate()
{
    const auto root = std::filesystem::temp_directory_path() / "dg-template-bench";
    std::filesystem::create_directories(root / "Prefab");
    auto widget = [](int i) {
        return Json{{"type", "Widget"}, {"text", "label " + std::to_string(i)}, {"size", {120, 40}},
                    {"tint", {1, 0.5, 0.25, 1}}, {"order", i}};
    };
    // Json::array keeps the single component inside an array; bare braces round one value can be
    // read as the value itself.
    Json screen{{"name", "Screen"}, {"layer", "UI"}, {"components", Json::array({widget(0)})}};
    Json panels = Json::array();
    for (int p = 0; p < 7; ++p) {
        Json items = Json::array();
        // Item y runs 0, -40 ... -200, one widget height (40) apart.
        for (int i = 0; i < 6; ++i)
            items.push_back({{"name", "item" + std::to_string(i)},
                             {"transform", {{"position", {0, -40 * i, 0}}}},
                             {"components", Json::array({widget(i)})}});
        Json w = widget(p);
        w["target"] = "item0";
        panels.push_back({{"name", "panel" + std::to_string(p)}, {"components", Json::array({w})}, {"children", items}});
    }
    screen["children"] = panels;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a caller loads it.
    std::ofstream(root / "Prefab" / "Screen.json") << screen.dump(2);
    return root;
}

// Instantiating a cached template, and taking the instance down again at
// frame end so the scene stays the same size.
void BM_TemplateInstantiate(benchmark::State& state)
{
    const auto root = WriteScreenTemplate();
    engine::World world{engine::WorldDef{root, 1, nullptr}};
    engine::TemplateStore store(world);
    RegisterWidget(store.Registry());
    store.Load("Prefab/Screen");
    for (auto _ : state) {
        engine::Node& node = store.Instantiate("Prefab/Screen");
        benchmark::DoNotOptimize(&node);
        world.GetScene().Destroy(node);
        world.GetScene().EndFrame();
    }
    // 1 root + 7 panels + 7 * 6 items = 50 nodes; keep this in step with WriteScreenTemplate().
    state.SetItemsProcessed(state.iterations() * 50);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_TemplateInstantiate);

// Reading and checking the same file from disk, as the first open does.
void BM_TemplateLoad(benchmark::State& state)
{
    const auto root = WriteScreenTemplate();
    engine::World world{engine::WorldDef{root, 1, nullptr}};
    for (auto _ : state) {
        // A new store each time, so no template is left over from the iteration before. Its
        // construction, registration and destruction are inside the timing too.
        engine::TemplateStore store(world);
        RegisterWidget(store.Registry());
        store.Load("Prefab/Screen");
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_TemplateLoad);

} // namespace
