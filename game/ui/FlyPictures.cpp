/*
 * Flies a node's child pictures from one node to another along paths computed from elapsed time
 * alone. Launch picks how many take part and resets the clock, Update advances it, and Place
 * derives each picture's position afresh. Update calls Stop once Seconds() has passed, which also
 * ends a flight whose endpoints have gone.
 */
#include "game/ui/FlyPictures.h"

#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

float EaseOut(float u) { return 1 - (1 - u) * (1 - u); }
float EaseIn(float u) { return u * u; }

} // namespace

void FlyPictures::Gather()
{
    // The children are collected once; pictures added after that do not take part.
    if (!gems.empty()) return;
    engine::Node& node = GetNode();
    gems.reserve(node.ChildCount());
    for (std::size_t i = 0; i < node.ChildCount(); ++i) gems.push_back(node.Child(i));
}

void FlyPictures::SetSprite(const engine::Sprite* sprite)
{
    Gather();
    for (const engine::NodeHandle& gem : gems)
        if (engine::Node* node = gem.Get())
            if (auto* image = node->GetComponent<engine::UiImage>()) image->SetSprite(sprite);
}

void FlyPictures::Launch(const engine::Node& from, const engine::Node& to, int n)
{
    Gather();
    fromNode = from;
    toNode = to;
    // A negative n becomes 0 before the cast, which would otherwise wrap it to a huge count.
    count = std::min(gems.size(), static_cast<std::size_t>(std::max(n, 0)));
    elapsed = 0;
    flying = count > 0;
    for (const engine::NodeHandle& gem : gems) gem->SetActive(false);
    GetNode().SetActive(true);
    Place();
}

void FlyPictures::Stop()
{
    flying = false;
    for (const engine::NodeHandle& gem : gems) gem->SetActive(false);
}

int FlyPictures::Shown() const
{
    int n = 0;
    for (const engine::NodeHandle& gem : gems) n += gem->ActiveSelf() ? 1 : 0;
    return n;
}

float FlyPictures::Seconds() const
{
    // Clamped to 1 so that an empty flight does not come out shorter than flySeconds. With the
    // defaults, 10 pictures take 9 * 0.07 + 0.8 = 1.43 seconds.
    const auto n = static_cast<float>(std::max<std::size_t>(count, 1));
    return (n - 1) * stagger + flySeconds;
}

void FlyPictures::Update(float dt)
{
    if (!flying) return;
    elapsed += dt;
    Place();
    if (elapsed >= Seconds()) Stop();
}

void FlyPictures::Place()
{
    if (!fromNode || !toNode) return;
    const engine::Vec3 start = fromNode->Position();
    const engine::Vec3 end = toNode->Position();
    // The burst's size follows the flight's length, so it reads the same on
    // every screen size.
    const float radius = 0.3f * engine::Distance(start, end);
    const auto n = static_cast<float>(count);
    for (std::size_t i = 0; i < count; ++i) {
        engine::Node& gem = *gems[i];
        // Negative until this picture's turn comes; w then holds it at the start point, visible.
        const float u = (elapsed - static_cast<float>(i) * stagger) / flySeconds;
        if (u >= 1) {
            gem.SetActive(false);
            continue;
        }
        // Spreads the burst evenly round a circle: 4 pictures go to 0, 90, 180 and 270 degrees.
        const float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / n;
        const engine::Vec3 burst = start + engine::Vec3{std::cos(angle), std::sin(angle), 0} * radius;
        const float w = std::max(u, 0.0f);
        engine::Vec3 p;
        if (w < burstShare) p = engine::Lerp(start, burst, EaseOut(w / burstShare));
        else p = engine::Lerp(burst, end, EaseIn((w - burstShare) / (1 - burstShare)));
        gem.SetPosition(p);
        gem.SetActive(true);
    }
}

} // namespace game
