#pragma once
// The game's lazily created single instances. `Ins` creates the instance on
// first use; it belongs to the current World and is cleared when that World
// goes, so a new World (a new test) starts without it.

#include "engine/world/World.h"

#include <memory>

namespace game {

template <typename T>
class SingleTon {
public:
    static inline T* ins = nullptr;

    static T& Ins()
    {
        if (!ins) {
            engine::World& world = engine::World::Current();
            auto owned = std::make_shared<T>();
            ins = owned.get();
            world.AtTeardown([owned]() mutable {
                if (ins == owned.get()) ins = nullptr;
                owned.reset();
            });
        }
        return *ins;
    }

protected:
    SingleTon() = default;
};

} // namespace game
