/*
 * Turns the gauge's fill and the burn flag into one of three looks and animates it. Bind finds the
 * button's parts once; Step then takes each frame's values, calls Enter when the look changes and
 * runs the current look's animation. Pulse and spin share one clock, which Enter restarts. Until
 * Bind has run, Step does nothing.
 */
#include "game/race_ui/NitroGauge.h"

#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game {
namespace {

// The button's face under the gauge: greyed while it fills, the gauge's own
// colour (white tint) once full.
constexpr engine::Color kFaceFilling{0.42f, 0.43f, 0.52f, 1};
constexpr engine::Color kIconFilling{0.62f, 0.62f, 0.7f, 0.85f};
constexpr engine::Color kLit{1, 1, 1, 1};
// A burning button glows hot.
constexpr engine::Color kFaceBurning{1, 0.6f, 0.32f, 1};
// The full button's glow pulses between these shares of its own alpha, this often.
constexpr float kPulseLow = 0.35f;
constexpr float kPulseHertz = 1.4f;
// Degrees a second the glow turns during a burn.
constexpr float kGlowTurn = 220.0f;

// A missing child and a child without the wanted component end in the same exception, so callers
// get a usable reference or none.
template <class T> T& Part(engine::Node& button, const char* name, const char* what)
{
    engine::Node* node = button.Find(name);
    T* part = node ? node->GetComponent<T>() : nullptr;
    if (!part)
        throw std::runtime_error(std::string("NitroGauge::Bind(): \"") + button.Name() + "\" has no " + what + " \"" +
                                 name + "\"");
    return *part;
}

} // namespace

void NitroGauge::Bind(engine::Node& btn, engine::Node* glowNode)
{
    button = &btn;
    face = btn.GetComponent<engine::UiImage>();
    if (!face) throw std::runtime_error("NitroGauge::Bind(): \"" + btn.Name() + "\" has no image");
    // Only checks that the gauge image exists; its fill reaches this class through Step.
    Part<engine::UiImage>(btn, "NitNum", "gauge image");
    icon = &Part<engine::UiImage>(btn, "icon", "image");
    label = &Part<engine::Text>(btn, "label", "text");
    glow = glowNode;
    glowImage = glow ? glow->GetComponent<engine::UiImage>() : nullptr;
    // The template's alpha is the base that the pulse scales and Enter restores.
    if (glowImage) glowAlpha = glowImage->color.a;
    // Makes the next Step call Enter even if the look is the same as before.
    entered = false;
}

void NitroGauge::Step(float dt, float fill, bool burning)
{
    if (!button) return;
    clock += dt;
    // A burn outranks the fill, so a full gauge that is burning shows Burning.
    const Look next = burning ? Look::Burning : fill >= 1 ? Look::Full : Look::Filling;
    if (!entered || next != look) Enter(next);
    switch (look) {
    // Rounded down: 0.999 reads 99%, and 100% never shows because a fill of 1 is already Full.
    case Look::Filling: ShowPercent(static_cast<int>(std::floor(fill * 100))); break;
    case Look::Full:
        // A colour, not a size: a pulse costs the frame no new layout.
        if (glowImage) {
            // The wave is 0 at clock 0 and 1 half a period later, about 0.36 s; a base alpha of
            // 0.8 thus swings between 0.28 and 0.8.
            const float wave = 0.5f * (1 - std::cos(2 * std::numbers::pi_v<float> * kPulseHertz * clock));
            glowImage->color.a = glowAlpha * (kPulseLow + (1 - kPulseLow) * wave);
        }
        break;
    case Look::Burning:
        if (glow) glow->SetLocalEulerAngles({0, 0, -kGlowTurn * clock});
        break;
    }
}

void NitroGauge::Enter(Look next)
{
    look = next;
    entered = true;
    clock = 0;
    // No real percentage is -1, so the next ShowPercent always replaces the word on the label.
    shownPercent = -1;
    face->color = next == Look::Filling ? kFaceFilling : next == Look::Burning ? kFaceBurning : kLit;
    icon->color = next == Look::Filling ? kIconFilling : kLit;
    if (glow) {
        glow->SetActive(next != Look::Filling);
        glow->SetLocalEulerAngles({0, 0, 0});
    }
    // The pulse may have left the glow dimmed, and the burn never sets alpha itself.
    if (glowImage) glowImage->color.a = glowAlpha;
    if (next == Look::Full) label->SetText("NITRO");
    if (next == Look::Burning) label->SetText("BOOST!");
}

void NitroGauge::ShowPercent(int percent)
{
    if (percent == shownPercent) return;
    shownPercent = percent;
    std::array<char, 8> text{};
    // The last byte is held back for the percent sign.
    char* end = std::to_chars(text.data(), text.data() + text.size() - 1, percent).ptr;
    *end++ = '%';
    label->SetText(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

} // namespace game
