#pragma once
// The moment of a new best car, on the garage screen's child "newCarPanel":
// over a dimmed garage the new car pops up large on a turning glow, with
// its name and level. It closes itself after a few seconds, on a tap, on
// the back key or when the garage closes; the merge behind it has landed
// on its own, so nothing waits for it.
//
// Children looked up by name: "newCarGlow", "newCarImg", "newCarName",
// "newCarLevel". The panel's own button takes the tap that closes it.

#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <string>
#include <string_view>

namespace engine {
class Node;
class Text;
class UiImage;
} // namespace engine

namespace game {

class NewCarPanel : public engine::Component {
public:
    // Seconds the panel stays open, and the length of the car's pop.
    float showSeconds = 2.6f;
    float popSeconds = 0.4f;
    // Degrees per second the glow turns.
    float glowSpeed = 40;

    // Shows car level `level`, restarting the moment if one is showing.
    void Show(int level);
    void Close();
    bool IsOpen() const { return open; }
    int Level() const { return level; }
    // "car_07" as a player reads it: "Car 07".
    static void DisplayName(std::string_view tableName, std::string& out);

protected:
    void Update(float dt) override;

private:
    void FindParts();

    engine::NodeHandle glow;
    engine::UiImage* carImg = nullptr;
    engine::Text* nameText = nullptr;
    engine::Text* levelText = nullptr;
    bool open = false;
    int level = 0;
    float shownFor = 0;
};

} // namespace game
