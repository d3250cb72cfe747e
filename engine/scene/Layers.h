#pragma once
// Named drawing/physics layers (0..31). Cameras draw the layers in their
// culling mask; physics ignores contacts between layers told to.

#include <array>
#include <string_view>

namespace engine {

struct Layers {
    static constexpr int Default = 0;
    static constexpr int UI = 5;
    static constexpr int CarModel = 8;
    // The race track's floors.
    static constexpr int Floor = 11;

    // The layer with this name, or -1.
    static constexpr int NameToLayer(std::string_view name)
    {
        for (int i = 0; i < 32; ++i)
            if (!names[i].empty() && names[i] == name) return i;
        return -1;
    }
    static constexpr std::string_view LayerToName(int layer) { return layer >= 0 && layer < 32 ? names[layer] : std::string_view{}; }
    static constexpr unsigned Mask(int layer) { return 1u << layer; }
    static constexpr unsigned Everything = 0xffffffffu;

private:
    static constexpr std::array<std::string_view, 32> names{
        "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "", "CarModel", "", "", "Floor"};
};

} // namespace engine
