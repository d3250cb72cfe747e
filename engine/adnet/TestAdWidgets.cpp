/*
 * Assembles the nodes of the test ads in code. OverlayRoot makes a canvas root in the scene, Place
 * hangs children under it, and AddImage and AddText give them something to draw. The atlas from
 * FindAtlas may be null, and AddImage then draws its fallback colour, so callers can pass the
 * result on unchecked. The references returned are borrowed from the scene.
 */
#include "engine/adnet/TestAdWidgets.h"

#include "engine/core/Log.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <exception>

namespace engine::test_ad {

const SpriteAtlas* FindAtlas(World& world)
{
    // A game without the atlas gets null silently; only an atlas that exists but fails to load is
    // logged.
    if (!world.Resources().Exists(kAtlasPath, ".json")) return nullptr;
    try {
        return &SpriteStore::Of(world).Atlas(kAtlasPath);
    } catch (const std::exception& e) {
        log::Warn("SimulatedAdNetwork: test ads drawn in plain colours: {}", e.what());
        return nullptr;
    }
}

Node& OverlayRoot(World& world, std::string name, int sortingOrder, std::shared_ptr<bool> gone)
{
    Node& root = world.GetScene().CreateNode(std::move(name));
    root.SetLayer(Layers::UI);
    root.AddComponent<NodeLife>(std::move(gone));
    auto& rect = root.AddComponent<RectTransform>();
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    root.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return root;
}

Node& Place(Node& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size)
{
    Node& node = *parent.CreateChild(std::move(name));
    // Taking over the parent's layer carries the root's UI layer down the whole tree.
    node.SetLayer(parent.Layer());
    auto& rect = node.AddComponent<RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.SetPivot(pivot);
    // Between equal anchors this is the size itself; between spread anchors it is added to the
    // span, so {0, 0} fills the parent.
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return node;
}

UiImage& AddImage(Node& node, const SpriteAtlas* atlas, std::string_view sprite, Color color, Color fallback)
{
    auto& image = node.AddComponent<UiImage>();
    const Sprite* found = atlas ? atlas->Find(sprite) : nullptr;
    if (found) {
        image.SetSprite(found);
        image.color = color;
        // One border is enough: 0, 0, 12 and 0 add up to 12, and the image is sliced.
        const bool bordered = found->borderLeft + found->borderRight + found->borderTop + found->borderBottom > 0;
        if (bordered) image.type = ImageType::Sliced;
    } else {
        image.color = fallback;
    }
    return image;
}

Text& AddText(Node& node, std::string_view value, int fontSize, Color color, bool bold)
{
    auto& text = node.AddComponent<Text>();
    text.SetText(value);
    text.SetFontSize(fontSize);
    text.color = color;
    text.bold = bold;
    text.alignment = TextAnchor::MiddleCenter;
    text.horizontalOverflow = HorizontalWrap::Wrap;
    // Labels let touches through, so a tap on a button's caption reaches the button.
    text.raycastTarget = false;
    return text;
}

} // namespace engine::test_ad
