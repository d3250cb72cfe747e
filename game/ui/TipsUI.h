#pragma once
// A short message that closes itself after one second of game time. Every
// tip of the game goes through it; a new tip replaces a showing one and
// restarts its second.

#include "game/ui/UIBase.h"

#include <string>

namespace engine {
class Text;
}

namespace game {

class TipsUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::TipsUI;
    engine::Text* myText = nullptr;
    float timer = 1;
    float times = 0;
    bool openTips = false;

    void Show(const UIArgs& args) override;
    void ShowTips(const std::string& tips);

protected:
    void Create() override;
    void Update(float dt) override;
};

} // namespace game
