#include "game/driving/Rotate.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace game {

void Rotate::Start() { angle = GetNode().EulerAngles(); }

void Rotate::Update(float dt)
{
    // Kept within one turn so that hours of spinning lose no precision.
    angle.y = std::fmod(angle.y + dt * 100.0f, 360.0f);
    GetNode().SetEulerAngles(angle);
}

} // namespace game
