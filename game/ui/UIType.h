#pragma once
// The screens of the game and their draw layers.

#include <array>
#include <cstdint>
#include <string_view>

namespace game {

enum class UIType : std::int32_t {
    MainUI = 0,
    CarChooseUI = 1,
    BoxRewardUI = 2,
    PowerUI = 3,
    OffLineUI = 4,
    GameUI = 5,
    ResultUI = 6,
    TipsUI = 7,
    LoadingUI = 8,
    TimeItemUI = 9,
    ReviveUI = 10,
    GetCoinsUI = 11,
    GuideUI = 12,
    LevelUI = 13,
    PauseUI = 14,
};

inline constexpr int kUITypeCount = 15;

// Draw order of a screen = layer x 10: higher layers draw above lower ones,
// whatever the order screens were opened in.
enum class UILayer : std::int32_t {
    Main = 0,
    Bottom = 1,
    BoxReward = 2,
    Revive = 3,
    OffLine = 4,
    Power = 5,
    TimeItem = 6,
    GetCoins = 7,
    Guide = 8,
    Result = 9,
    LevelUI = 10,
    PauseUI = 11,
    Tips = 12,
    Loading = 13,
};

// The name of a screen type: also its template's name under "Prefab/UI/"
// and its class's name. Empty for a value outside the enumeration.
constexpr std::string_view UITypeName(UIType type)
{
    constexpr std::array<std::string_view, kUITypeCount> names{
        "MainUI", "CarChooseUI", "BoxRewardUI", "PowerUI", "OffLineUI", "GameUI", "ResultUI", "TipsUI",
        "LoadingUI", "TimeItemUI", "ReviveUI", "GetCoinsUI", "GuideUI", "LevelUI", "PauseUI"};
    const auto index = static_cast<std::int32_t>(type);
    return index >= 0 && index < kUITypeCount ? names[static_cast<std::size_t>(index)] : std::string_view{};
}

} // namespace game
