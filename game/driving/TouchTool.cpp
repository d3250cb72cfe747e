#include "game/driving/TouchTool.h"

#include "engine/gui/UiSystem.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/world/World.h"

namespace game {

void TouchTool::ReadSettings(TouchTool& tool, engine::ComponentEntry& entry)
{
    tool.m_fClickTime = entry.Get<float>("m_fClickTime", tool.m_fClickTime);
}

void TouchTool::Awake()
{
    m_Instance = this;
    // Hit tests seldom find more than a handful of widgets under a finger.
    raycastResults.reserve(16);
    hits.reserve(16);
}

void TouchTool::OnDestroy()
{
    if (m_Instance == this) m_Instance = nullptr;
}

void TouchTool::SetDelegete(Callback Click, Callback Press, Callback Release)
{
    onClick = std::move(Click);
    onPress = std::move(Press);
    onRelease = std::move(Release);
}

bool TouchTool::isTouch()
{
    auto* ui = engine::UiSystem::Find(FindWorld());
    if (!ui) return false;
    // The first finger is the lowest one still down.
    const auto* pointer = ui->LowestPointer();
    return pointer && !IsPointerOverUI(pointer->position);
}

bool TouchTool::IsPointerOverUI(engine::Vec2 screenPosition)
{
    raycastResults.clear();
    hits.clear();
    if (auto* ui = engine::UiSystem::Find(FindWorld())) ui->Raycast(screenPosition, hits);
    raycastResults.assign(hits.begin(), hits.end());
    hits.clear();
    return !raycastResults.empty();
}

void TouchTool::Call(const Callback& callback)
{
    // A copy, so a callback that stores new delegates does not pull itself
    // out from under its own call.
    if (!callback) return;
    const Callback copy = callback;
    copy();
}

void TouchTool::ExcuteOnPress() { Call(onPress); }
void TouchTool::ExcuteOnRelease() { Call(onRelease); }
void TouchTool::ExcuteOnClick() { Call(onClick); }

void TouchTool::RecordClick() { m_fCurTime += GetWorld().Time().DeltaTime(); }

void TouchTool::ClearRecordClick()
{
    if (m_fCurTime < m_fClickTime) ExcuteOnClick();
    m_fCurTime = 0;
}

void TouchTool::Update(float)
{
    const bool t = isTouch();
    if (t && !isPress) {
        isPress = true;
        ExcuteOnPress();
    }
    if (!t && isPress) {
        isPress = false;
        ExcuteOnRelease();
    }
}

} // namespace game
