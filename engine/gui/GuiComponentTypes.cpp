/*
 * Turns the properties of a template entry into settings on UI components. RegisterGuiComponents
 * ties type names to configure functions, which receive the component and its ComponentEntry.
 * Plain fields go through Read, enum properties map names to values, and a sprite or font that
 * cannot be loaded is reported against the property that named it. References to other nodes go to
 * NodeRef as callbacks, which check the node and store a pointer to its component.
 */
#include "engine/gui/GuiComponentTypes.h"

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/FontLibrary.h"
#include "engine/gui/PointerTrigger.h"
#include "engine/gui/RectMask.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/world/World.h"

#include <stdexcept>
#include <string>

namespace engine {
namespace {

// The field's present value doubles as the default, so a property left out changes nothing: a
// CanvasGroup without alpha stays at 1.
template <typename T>
void Read(ComponentEntry& e, std::string_view key, T& field)
{
    field = e.Get<T>(key, field);
}

void ConfigureRect(RectTransform& rt, ComponentEntry& e)
{
    // One anchor given alone keeps the other at its current value, since SetAnchors takes both
    // together.
    if (e.Has("anchorMin") || e.Has("anchorMax"))
        rt.SetAnchors(e.Get<Vec2>("anchorMin", rt.AnchorMin()), e.Get<Vec2>("anchorMax", rt.AnchorMax()));
    if (e.Has("pivot")) rt.SetPivot(e.Get<Vec2>("pivot"));
    if (e.Has("sizeDelta")) rt.SetSizeDelta(e.Get<Vec2>("sizeDelta"));
    if (e.Has("anchoredPosition")) rt.SetAnchoredPosition(e.Get<Vec2>("anchoredPosition"));
}

void ConfigureImage(UiImage& image, ComponentEntry& e)
{
    Read(e, "color", image.color);
    Read(e, "raycastTarget", image.raycastTarget);
    Read(e, "preserveAspect", image.preserveAspect);
    Read(e, "fillCenter", image.fillCenter);
    Read(e, "fillClockwise", image.fillClockwise);
    image.type = e.GetEnum<ImageType>("imageType",
                                      {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}},
                                      image.type);
    image.fillMethod = e.GetEnum<FillMethod>(
        "fillMethod",
        {{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}, {"Radial360", FillMethod::Radial360}},
        image.fillMethod);
    // fillMethod has to be settled first, because it decides what an origin name means: "Right" is
    // fill_origin::Right for Horizontal but fill_origin::RadialRight for Radial360. Without the
    // property the origin becomes 0, whatever it was before.
    switch (image.fillMethod) {
    case FillMethod::Horizontal:
        image.fillOrigin = e.GetEnum<int>("fillOrigin", {{"Left", fill_origin::Left}, {"Right", fill_origin::Right}}, 0);
        break;
    case FillMethod::Vertical:
        image.fillOrigin = e.GetEnum<int>("fillOrigin", {{"Bottom", fill_origin::Bottom}, {"Top", fill_origin::Top}}, 0);
        break;
    case FillMethod::Radial360:
        image.fillOrigin = e.GetEnum<int>("fillOrigin",
                                          {{"Bottom", fill_origin::RadialBottom}, {"Right", fill_origin::RadialRight},
                                           {"Top", fill_origin::RadialTop}, {"Left", fill_origin::RadialLeft}},
                                          0);
        break;
    }
    // Goes through the setter, unlike the public fields above; without the property the current
    // amount is simply set again.
    image.SetFillAmount(e.Get<float>("fillAmount", image.FillAmount()));

    SpriteStore& sprites = SpriteStore::Of(e.GetWorld());
    // atlas is tested first because it decides how sprite is read. The sprite name is then asked
    // for without a default, as an atlas alone does not pick a picture.
    if (e.Has("atlas")) {
        const std::string atlas = e.GetResource("atlas", ".json");
        const std::string name = e.Get<std::string>("sprite");
        try {
            image.SetSprite(&sprites.Get(atlas, name));
        } catch (const std::exception& ex) {
            e.FailProperty("sprite", ex.what());
        }
    } else if (e.Has("sprite")) {
        const std::string picture = e.GetPicturePath("sprite");
        try {
            image.SetSprite(&sprites.Picture(picture));
        } catch (const std::exception& ex) {
            e.FailProperty("sprite", ex.what());
        }
    }
    // Has to come after the sprite is set, because the size is taken from it.
    if (e.Get<bool>("nativeSize", false)) image.SetNativeSize();
}

void ConfigureText(Text& text, ComponentEntry& e)
{
    if (e.Has("text")) text.SetText(e.Get<std::string>("text"));
    if (e.Has("font")) {
        const std::string path = e.GetResource("font", ".ttf");
        try {
            // The text holds only a pointer. The World's FontLibrary owns the font, and texts
            // naming the same path share it.
            text.font = &FontLibrary::Of(e.GetWorld()).Get(path);
        } catch (const std::exception& ex) {
            e.FailProperty("font", ex.what());
        }
    }
    if (e.Has("fontSize")) {
        const int size = e.Get<int>("fontSize");
        // 1 is also the smallest size Font::Face opens; checking here lets the message name the
        // property.
        if (size < 1) e.FailProperty("fontSize", "must be at least 1");
        text.SetFontSize(size);
    }
    Read(e, "color", text.color);
    Read(e, "raycastTarget", text.raycastTarget);
    Read(e, "bold", text.bold);
    Read(e, "lineSpacing", text.lineSpacing);
    Read(e, "bestFit", text.bestFit);
    Read(e, "minSize", text.minSize);
    Read(e, "maxSize", text.maxSize);
    Read(e, "effectColor", text.effectColor);
    Read(e, "effectDistance", text.effectDistance);
    // As with Read, the enum properties pass their current value as the fallback, so a missing
    // alignment leaves the text as it was.
    text.alignment = e.GetEnum<TextAnchor>(
        "alignment",
        {{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter}, {"UpperRight", TextAnchor::UpperRight},
         {"MiddleLeft", TextAnchor::MiddleLeft}, {"MiddleCenter", TextAnchor::MiddleCenter},
         {"MiddleRight", TextAnchor::MiddleRight}, {"LowerLeft", TextAnchor::LowerLeft},
         {"LowerCenter", TextAnchor::LowerCenter}, {"LowerRight", TextAnchor::LowerRight}},
        text.alignment);
    text.horizontalOverflow = e.GetEnum<HorizontalWrap>(
        "horizontalOverflow", {{"Wrap", HorizontalWrap::Wrap}, {"Overflow", HorizontalWrap::Overflow}}, text.horizontalOverflow);
    text.verticalOverflow = e.GetEnum<VerticalWrap>(
        "verticalOverflow", {{"Truncate", VerticalWrap::Truncate}, {"Overflow", VerticalWrap::Overflow}}, text.verticalOverflow);
    text.effect = e.GetEnum<TextEffect>(
        "effect", {{"None", TextEffect::None}, {"Shadow", TextEffect::Shadow}, {"Outline", TextEffect::Outline}}, text.effect);
}

void ConfigureButton(Button& button, ComponentEntry& e)
{
    Read(e, "interactable", button.interactable);
    Read(e, "normalColor", button.normalColor);
    Read(e, "pressedColor", button.pressedColor);
    Read(e, "disabledColor", button.disabledColor);
    Read(e, "pressedScale", button.pressedScale);
    button.transition = e.GetEnum<ButtonTransition>(
        "transition",
        {{"None", ButtonTransition::None}, {"ColorTint", ButtonTransition::ColorTint}, {"Scale", ButtonTransition::Scale}},
        button.transition);
    // The callback holds the button by pointer, so the button must still be alive when it runs.
    Button* target = &button;
    e.NodeRef(
        "targetGraphic",
        [target](Node& n) {
            // Asking for the base class lets one lookup accept an Image or a Text; a node with
            // neither is an error, not a null target.
            Graphic* g = n.GetComponent<Graphic>();
            if (!g) throw std::runtime_error("node \"" + n.Name() + "\" has no Image or Text");
            target->targetGraphic = g;
        },
        false);
}

void ConfigureScroll(ScrollRect& scroll, ComponentEntry& e)
{
    Read(e, "horizontal", scroll.horizontal);
    Read(e, "vertical", scroll.vertical);
    Read(e, "elasticity", scroll.elasticity);
    Read(e, "inertia", scroll.inertia);
    Read(e, "decelerationRate", scroll.decelerationRate);
    scroll.movementType = e.GetEnum<MovementType>(
        "movementType",
        {{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic}, {"Clamped", MovementType::Clamped}},
        scroll.movementType);
    ScrollRect* target = &scroll;
    // Looks for an existing RectTransform and does not add one; a node without it raises an error
    // that names the node. The lambda captures nothing and is copied into both callbacks, so they
    // do not depend on this function's locals.
    auto rectOf = [](Node& n) -> RectTransform& {
        RectTransform* rt = n.GetComponent<RectTransform>();
        if (!rt) throw std::runtime_error("node \"" + n.Name() + "\" has no RectTransform");
        return *rt;
    };
    e.NodeRef("content", [target, rectOf](Node& n) { target->content = &rectOf(n); });
    // The false makes viewport optional, like a button's targetGraphic; content leaves the
    // argument out and is required.
    e.NodeRef("viewport", [target, rectOf](Node& n) { target->viewport = &rectOf(n); }, false);
}

} // namespace

// The strings are the names templates use, and they can differ from the class: UiImage is
// registered as "Image". Changing one breaks the templates that use it. RectMask and
// PointerTrigger have no properties, so they are registered without a configure function.
void RegisterGuiComponents(ComponentRegistry& registry)
{
    registry.Register<RectTransform>("RectTransform", ConfigureRect);
    registry.Register<Canvas>("Canvas", [](Canvas& c, ComponentEntry& e) {
        Read(e, "overrideSorting", c.overrideSorting);
        Read(e, "sortingOrder", c.sortingOrder);
        Read(e, "sortingLayerName", c.sortingLayerName);
        Read(e, "referenceResolution", c.referenceResolution);
        Read(e, "matchWidthOrHeight", c.matchWidthOrHeight);
        Read(e, "worldHeight", c.worldHeight);
    });
    registry.Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, ComponentEntry& e) {
        Read(e, "alpha", g.alpha);
        Read(e, "interactable", g.interactable);
        Read(e, "blocksRaycasts", g.blocksRaycasts);
    });
    registry.Register<RectMask>("RectMask");
    registry.Register<UiImage>("Image", ConfigureImage);
    registry.Register<Text>("Text", ConfigureText);
    registry.Register<Button>("Button", ConfigureButton);
    registry.Register<PointerTrigger>("PointerTrigger");
    registry.Register<ScrollRect>("ScrollRect", ConfigureScroll);
}

} // namespace engine
