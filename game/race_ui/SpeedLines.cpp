#include "game/race_ui/SpeedLines.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace game {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// A streak runs from this share of the way between the middle and the
// screen's edge to a little past the edge, stretching as it goes.
constexpr float kInner = 0.42f;
constexpr float kOuter = 1.08f;
constexpr float kStretch = 1.8f;

// Fractional part, for values of either sign.
float Fract(float x) { return x - std::floor(x); }

} // namespace

void SpeedLines::Bind(engine::Node& lines)
{
    root = &lines;
    rootRect = &engine::EnsureRectTransform(lines);
    streaks.clear();
    streaks.reserve(lines.ChildCount());
    const auto n = static_cast<float>(lines.ChildCount());
    for (std::size_t i = 0; i < lines.ChildCount(); ++i) {
        engine::Node& node = *lines.Child(i);
        auto* image = node.GetComponent<engine::UiImage>();
        if (!image)
            throw std::runtime_error("SpeedLines::Bind(): \"" + node.Name() + "\" under \"" + lines.Name() +
                                     "\" has no image");
        // Evenly round the screen, each a little off its even spot and
        // starting at its own point of the rush, so they never pulse as one.
        const auto k = static_cast<float>(i);
        const float jitter = Fract(std::sin(k * 12.9898f) * 43758.547f) - 0.5f;
        streaks.push_back({&node, image, (k + 0.5f * jitter) / n * 2 * kPi, Fract(k * 0.618034f), image->color.a});
    }
    Hide();
}

void SpeedLines::Hide()
{
    strength = 0;
    if (root) root->SetActive(false);
}

void SpeedLines::Step(float dt, bool burning)
{
    if (!root) return;
    const float before = strength;
    strength = std::clamp(strength + (burning ? dt : -dt) / kFadeSeconds, 0.0f, 1.0f);
    if (strength == 0) {
        if (before > 0 || root->ActiveSelf()) Hide();
        return;
    }
    if (!root->ActiveSelf()) root->SetActive(true);
    clock += dt;
    Place();
}

void SpeedLines::Place()
{
    // The streaks reach the corners of whatever shape the screen has.
    const engine::Vec2 size = rootRect->Size();
    const float reach = 0.5f * std::sqrt(size.x * size.x + size.y * size.y);
    for (Streak& s : streaks) {
        const float u = Fract(clock / kRushSeconds + s.offset);
        const float r = reach * (kInner + (kOuter - kInner) * u);
        const float c = std::cos(s.angle);
        const float sn = std::sin(s.angle);
        s.node->SetLocalPosition({c * r, sn * r, 0});
        s.node->SetLocalEulerAngles({0, 0, s.angle * 180 / kPi});
        s.node->SetLocalScale({1 + kStretch * u, 1, 1});
        // Brightest mid-rush, gone at both ends.
        s.image->color.a = s.alpha * strength * std::sin(u * kPi);
    }
}

} // namespace game
