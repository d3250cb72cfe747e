/*
 * Runs the pop-up for a new car from a single clock, shownFor. Show() finds the child nodes, fills
 * in the name, level and picture, and sets the clock to zero. Update() then derives the car's size
 * and the glow's angle from that clock and calls Close() once showSeconds have passed; a tap on
 * the panel's button calls it sooner. Calling Show() again while the panel is open simply starts
 * the clock over.
 */
#include "game/garage/NewCarPanel.h"

#include "game/data/CfgMgr.h"
#include "game/garage/MainUI.h"
#include "game/garage/PopScale.h"

#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>

namespace game {
namespace {

engine::Node& Part(engine::Node& panel, const char* name)
{
    engine::Node* node = panel.FindDeep(name);
    if (!node) throw std::runtime_error("NewCarPanel::Show(): \"" + panel.Name() + "\" has no child \"" + name + "\"");
    return *node;
}

} // namespace

void NewCarPanel::FindParts()
{
    // carImg is set after every check has passed, so it marks the whole lookup as done. A failed
    // lookup is tried again at the next Show(), and the button gets its listener just once.
    if (carImg) return;
    engine::Node& panel = GetNode();
    engine::Node& glowNode = Part(panel, "newCarGlow");
    auto* img = Part(panel, "newCarImg").GetComponent<engine::UiImage>();
    auto* name = Part(panel, "newCarName").GetComponent<engine::Text>();
    auto* lvl = Part(panel, "newCarLevel").GetComponent<engine::Text>();
    if (!img || !name || !lvl)
        throw std::runtime_error("NewCarPanel::Show(): \"newCarImg\" needs an image, \"newCarName\" and \"newCarLevel\" texts");
    glow = &glowNode;
    carImg = img;
    nameText = name;
    levelText = lvl;
    if (auto* button = panel.GetComponent<engine::Button>()) button->onClick.AddListener([this] { Close(); });
}

void NewCarPanel::DisplayName(std::string_view tableName, std::string& out)
{
    out.assign(tableName);
    bool wordStart = true;
    for (char& c : out) {
        if (c == '_') {
            c = ' ';
            wordStart = true;
        } else if (wordStart) {
            // A digit passes through toupper() unchanged but still ends the word start, so
            // "2x_turbo" becomes "2x Turbo".
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            wordStart = false;
        }
    }
}

void NewCarPanel::Show(int carLevel)
{
    FindParts();
    level = carLevel;
    shownFor = 0;
    std::string name;
    try {
        DisplayName(CfgMgr::Ins().GetCfg("car_attr")[std::to_string(carLevel)]["name"].AsString(), name);
    } catch (const std::exception& e) {
        // The moment still shows the level; the table's fault is logged.
        engine::log::Error("NewCarPanel::Show(): {}", e.what());
    }
    nameText->SetText(name);
    levelText->SetText("Level " + std::to_string(carLevel));
    if (const engine::Sprite* icon = MainUI::GetCarImgSprite(carLevel)) carImg->SetSprite(icon);
    // Sets the first frame's size, 0.3 of full, now; otherwise the car could appear at the size
    // left by the last showing.
    carImg->GetNode().SetLocalScale(engine::Vec3::One() * PopScale(0, popSeconds));
    // Drawn over the whole garage, the board included.
    GetNode().SetAsLastSibling();
    GetNode().SetActive(true);
    open = true;
}

void NewCarPanel::Close()
{
    open = false;
    GetNode().SetActive(false);
}

void NewCarPanel::Update(float dt)
{
    if (!open) return;
    shownFor += dt;
    carImg->GetNode().SetLocalScale(engine::Vec3::One() * PopScale(shownFor, popSeconds));
    // The angle comes from the elapsed time and is not added up, so each showing starts at 0; at
    // 40 degrees per second it is -40 after one second.
    glow->SetLocalEulerAngles({0, 0, -glowSpeed * shownFor});
    if (shownFor >= showSeconds) Close();
}

} // namespace game
