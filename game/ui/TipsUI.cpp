/*
 * Shows a message and counts game time until it closes itself. Show takes the text from the first
 * argument and passes it to ShowTips, which restarts the count that Update advances.
 */
#include "game/ui/TipsUI.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

#include <any>
#include <stdexcept>

namespace game {

void TipsUI::Create()
{
    uiLayer = UILayer::Tips;
    uiType = UIType::TipsUI;
}

void TipsUI::Show(const UIArgs& args)
{
    const std::string* message = UIArg<std::string>(args, 0);
    if (!message) throw std::invalid_argument("TipsUI::Show(): the first argument must be the message, a string");
    ShowTips(*message);
}

void TipsUI::ShowTips(const std::string& tips)
{
    // The label is looked up on first use and kept for later tips.
    if (!myText) {
        if (GetNode().ChildCount() == 0) throw std::runtime_error("TipsUI::ShowTips(): the tips screen has no child for the text");
        myText = GetNode().Child(0)->GetComponentInChildren<engine::Text>(true);
        if (!myText) throw std::runtime_error("TipsUI::ShowTips(): the first child of the tips screen has no text label");
    }
    myText->SetText(tips);
    times = 0;
    openTips = true;
}

void TipsUI::Update(float dt)
{
    if (!openTips) return;
    times += dt;
    // Strictly greater: with timer 1 and steps of 0.25, the fifth update closes the tip.
    if (times > timer) {
        openTips = false;
        Close();
    }
}

} // namespace game
