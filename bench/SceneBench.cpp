#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    void Update(float dt) override { angle += dt * 100; }
};

// The frame step over a scene of the size of a long race: a few hundred
// objects with a component each.
void BM_SceneUpdate(benchmark::State& state)
{
    engine::Scene scene;
    engine::Node& root = scene.CreateNode("roads");
    for (int i = 0; i < state.range(0); ++i) root.CreateChild("floor")->AddComponent<Spinner>();
    scene.Update(0.016f);
    for (auto _ : state) scene.Update(0.016f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneUpdate)->Arg(300);

} // namespace
