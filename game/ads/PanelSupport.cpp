/*
 * Small helpers the ad panels share for reaching the garage screen, showing a tip and containing
 * errors.
 */
#include "game/ads/PanelSupport.h"

#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"

#include <exception>

namespace game::panels {

MainUI* OpenGarage()
{
    if (!UIMgr::ins) return nullptr;
    return UIMgr::ins->GetUI<MainUI>();
}

void Tip(const std::string& text)
{
    if (UIMgr::ins) UIMgr::ins->ShowTips(text);
}

// Catches only exceptions derived from std::exception; others pass through. Work done before the
// throw is not undone.
void Guarded(std::string_view where, const std::function<void()>& op)
{
    try {
        op();
    } catch (const std::exception& e) {
        engine::log::Error("{}: {}", where, e.what());
    }
}

} // namespace game::panels
