#pragma once
// Building blocks of the simulated network's test ads, made in code so that
// they need no template: nodes placed by anchors, images that use the UI
// atlas when the game ships one (plain colours otherwise), labels, and the
// guard that tells the network when the scene has taken the nodes down.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Node;
class SpriteAtlas;
class Text;
class UiImage;
class World;

namespace test_ad {

inline constexpr std::string_view kAtlasPath = "Texture/Atlas/UI";

// Marks a shared flag when its node is destroyed, whoever destroys it.
class NodeLife : public Component {
public:
    explicit NodeLife(std::shared_ptr<bool> gone) : gone(std::move(gone)) {}
    ~NodeLife() override { *gone = true; }

private:
    std::shared_ptr<bool> gone;
};

// The UI atlas, or null when this World has none (or it cannot be read).
const SpriteAtlas* FindAtlas(World& world);

// A scene root with its own canvas at sortingOrder, filling the screen.
Node& OverlayRoot(World& world, std::string name, int sortingOrder, std::shared_ptr<bool> gone);

// A child placed by anchors, pivot, anchored position and size.
Node& Place(Node& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size);

// An image with the atlas sprite (sliced when it has a border) tinted by
// color, or a plain rectangle of fallback when the sprite is not there.
UiImage& AddImage(Node& node, const SpriteAtlas* atlas, std::string_view sprite, Color color, Color fallback);
Text& AddText(Node& node, std::string_view text, int fontSize, Color color, bool bold);

} // namespace test_ad
} // namespace engine
