/*
 * Draws a banner as one button on its own overlay canvas. SetShown builds the nodes when they are
 * first needed and afterwards only switches them on or off; a tap goes to the click callback. As
 * the scene may destroy the nodes itself, Root() checks the shared gone flag before it touches the
 * handle.
 */
#include "engine/adnet/TestBannerStrip.h"

#include "engine/adnet/TestAdWidgets.h"
#include "engine/gui/Button.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

namespace engine {

using namespace test_ad;

namespace {

// Canvas units per density-independent pixel on a phone 360 dp wide.
constexpr float kUnitsPerDp = 640.0f / 360.0f;

} // namespace

TestBannerStrip::TestBannerStrip(World& w, AdSize s, AdPosition p, std::function<void()> c)
    : world(w), size(s), position(p), click(std::move(c))
{
}

TestBannerStrip::~TestBannerStrip()
{
    // The flag first: at the World's end the scene, and with it what the
    // handle points into, may already be gone.
    if (*gone || !root || root->IsDestroyed()) return;
    // Hidden at once, so that its button cannot call this object while the node waits to be
    // destroyed.
    root->SetActive(false);
    world.GetScene().Destroy(*root);
}

Node* TestBannerStrip::Root() const { return *gone ? nullptr : root.Get(); }

bool TestBannerStrip::IsShown() const { return Root() && root->ActiveSelf(); }

void TestBannerStrip::Build()
{
    gone = std::make_shared<bool>(false);
    root = &OverlayRoot(world, "TestBanner", kSortingOrder, gone);

    // x and y serve as both anchor and pivot, so the strip touches the screen's edge from inside:
    // at y = 1 its top edge lies on the top of the screen.
    float y = 0; // 0 bottom, 0.5 middle, 1 top
    switch (position) {
    case AdPosition::Top:
    case AdPosition::TopLeft:
    case AdPosition::TopRight: y = 1; break;
    case AdPosition::Center: y = 0.5f; break;
    default: break;
    }
    float x = 0.5f;
    if (position == AdPosition::TopLeft || position == AdPosition::BottomLeft) x = 0;
    if (position == AdPosition::TopRight || position == AdPosition::BottomRight) x = 1;

    Node* strip = nullptr;
    if (size.smart) {
        // Spans the full width whatever x is; the height is 50 * 640 / 360, about 88.9 units.
        strip = &Place(*root, "adBannerBtn", {0, y}, {1, y}, {0.5f, y}, {0, 0}, {0, 50 * kUnitsPerDp});
    } else {
        // A 320 by 50 size becomes about 569 by 89 units.
        strip = &Place(*root, "adBannerBtn", {x, y}, {x, y}, {x, y}, {0, 0},
                       {size.width * kUnitsPerDp, size.height * kUnitsPerDp});
    }
    const SpriteAtlas* atlas = FindAtlas(world);
    AddImage(*strip, atlas, "panel_dark", {1, 1, 1, 0.96f}, {0.1f, 0.12f, 0.2f, 0.96f});
    strip->AddComponent<Button>().onClick.AddListener([this] {
        if (click) click();
    });
    Node& label = Place(*strip, "label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, 0});
    AddText(label, "Test Ad  -  banner", 30, Color::White(), true);
}

void TestBannerStrip::SetShown(bool shown)
{
    // Hiding a strip that has no nodes builds nothing.
    if (shown && !Root()) Build();
    if (Root()) root->SetActive(shown);
}

} // namespace engine
