#pragma once
// Turns touches on the open play area into press, release and click
// callbacks, ignoring any touch that lands on a UI element, so a controller
// can react to a tap anywhere without a button. Only the first finger
// counts: one that slides onto the UI counts as released, one that slides
// off it as pressed anew.
//
// Clicks are timed by the caller: RecordClick every frame while pressed,
// ClearRecordClick on release.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <functional>
#include <vector>

namespace engine {
class ComponentEntry;
class Node;
} // namespace engine

namespace game {

class TouchTool : public engine::Component {
public:
    using Callback = std::function<void()>;

    static inline TouchTool* m_Instance = nullptr;
    Callback onPress;
    Callback onRelease;
    Callback onClick;
    // A touch is held.
    bool isPress = false;
    // Seconds gathered by RecordClick.
    float m_fCurTime = 0;
    // Longest press, in seconds, that still counts as a click.
    float m_fClickTime = 0.3f;
    // Reused by every UI hit test: what the last one found, top first.
    std::vector<engine::NodeHandle> raycastResults;

    // The singleton, or null before its creation step.
    static TouchTool* GetInstance() { return m_Instance; }
    // Any of the three may be empty.
    void SetDelegete(Callback Click, Callback Press, Callback Release);

    // A finger is down and the first one is not over a UI element.
    bool isTouch();
    // Anything of the UI under this screen point (pixels, origin top-left).
    bool IsPointerOverUI(engine::Vec2 screenPosition);

    void ExcuteOnPress();
    void ExcuteOnRelease();
    void ExcuteOnClick();
    void RecordClick();
    // A click when less than m_fClickTime was recorded; starts the count afresh.
    void ClearRecordClick();

    // Template property "m_fClickTime".
    static void ReadSettings(TouchTool& tool, engine::ComponentEntry& entry);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update(float dt) override;

private:
    static void Call(const Callback& callback);

    // The UI system's answer, read into raycastResults within the call.
    std::vector<engine::Node*> hits;
};

} // namespace game
