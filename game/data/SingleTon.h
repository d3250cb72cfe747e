#pragma once
// The game's lazily created single instances. `Ins` creates the instance on
// first use; it belongs to the current World and is cleared when that World
// goes, so a new World (a new test) starts without it. An instance that can
// be made from a World is given it, and reaches the World through it from
// then on.

#include "engine/world/World.h"

#include <memory>
#include <type_traits>

namespace game {

template <typename T>
class SingleTon {
public:
    static inline T* ins = nullptr;

    static T& Ins()
    {
        if (!ins) {
            engine::World& world = engine::World::Current();
            std::shared_ptr<T> owned;
            if constexpr (std::is_constructible_v<T, engine::World&>) owned = std::make_shared<T>(world);
            else owned = std::make_shared<T>();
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
