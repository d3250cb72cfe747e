/*
 * Shows one reusable node tree as either an interstitial or a video ad. Open builds the tree if
 * there is none and picks the layout; SetProgress then updates a video's bar and label, and Close
 * merely hides the tree. Button taps leave through the two actions, and whoever supplied them
 * decides whether the screen closes. The scene can destroy the nodes on its own, so access goes
 * through Root(), which reads the gone flag set by the root's NodeLife component.
 */
#include "engine/adnet/TestAdScreen.h"

#include "engine/adnet/TestAdWidgets.h"
#include "engine/gui/Button.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <cmath>
#include <string>

namespace engine {

using namespace test_ad;

TestAdScreen::TestAdScreen(World& w, Actions a) : world(w), actions(std::move(a)) {}

TestAdScreen::~TestAdScreen()
{
    // The flag first: at the World's end the scene, and with it what the
    // handle points into, may already be gone.
    if (*gone || !root || root->IsDestroyed()) return;
    // Inactive at once: its buttons call into this object, and the node
    // itself only goes at the end of the frame.
    root->SetActive(false);
    world.GetScene().Destroy(*root);
}

// The bare pointers title, countdown, icon and progressFill are valid only while this is not null.
// That is why Open rebuilds and SetProgress returns when it is.
Node* TestAdScreen::Root() const { return *gone ? nullptr : root.Get(); }

bool TestAdScreen::IsOpen() const { return Root() && root->ActiveSelf(); }

void TestAdScreen::Build()
{
    const SpriteAtlas* atlas = FindAtlas(world);
    const Color ink{0.16f, 0.16f, 0.2f, 1};
    const Color white = Color::White();

    // Each tree gets its own flag: after the scene has destroyed a tree the old flag stays true,
    // and Root() would go on answering null for the new one.
    gone = std::make_shared<bool>(false);
    root = &OverlayRoot(world, "TestAd", kSortingOrder, gone);

    Node& dim = Place(*root, "dim", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // No atlas is passed, so the dim always has the fallback colour.
    AddImage(dim, nullptr, "", white, {0.02f, 0.02f, 0.06f, 0.88f});

    Node& panel = Place(*root, "panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 720});
    // The panel takes no touches itself; they are left to the dim behind it.
    AddImage(panel, atlas, "panel", white, {0.93f, 0.93f, 0.96f, 1}).raycastTarget = false;

    Node& titleNode = Place(panel, "adTitleText", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -48}, {480, 72});
    title = &AddText(titleNode, "Test Ad", 42, ink, true);

    Node& iconNode = Place(panel, "adIcon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 110}, {180, 180});
    icon = &AddImage(iconNode, atlas, "icon_video", white, {0.96f, 0.55f, 0.16f, 1});
    icon->preserveAspect = true;
    icon->raycastTarget = false;

    Node& countdownNode = Place(panel, "adCountdownText", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {480, 60});
    countdown = &AddText(countdownNode, "", 32, ink, false);

    progress = &Place(panel, "adProgress", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -110}, {440, 28});
    AddImage(*progress, atlas, "bar_bg", white, {0.75f, 0.75f, 0.8f, 1}).raycastTarget = false;
    Node& fillNode = Place(*progress, "adProgressFill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    progressFill = &AddImage(fillNode, atlas, "bar_fill", white, {0.3f, 0.78f, 0.35f, 1});
    // Set after AddImage, which may have chosen Sliced for a bordered sprite; the fill amount
    // needs the Filled type.
    progressFill->type = ImageType::Filled;
    progressFill->fillMethod = FillMethod::Horizontal;
    progressFill->fillOrigin = fill_origin::Left;
    progressFill->raycastTarget = false;

    hint = &Place(panel, "adHintText", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 64}, {480, 96});
    AddText(*hint, "Watch to the end to earn the reward", 28, {0.4f, 0.4f, 0.46f, 1}, false);

    // Shares its place with the hint, 64 units above the panel's bottom edge; Open activates just
    // one of the two.
    click = &Place(panel, "adClickBtn", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 64}, {320, 96});
    AddImage(*click, atlas, "btn_green", white, {0.3f, 0.72f, 0.34f, 1});
    click->AddComponent<Button>().onClick.AddListener([this] {
        // Calling an empty std::function throws, so an action that was not supplied is skipped.
        if (actions.click) actions.click();
    });
    Node& clickLabel = Place(*click, "label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    AddText(clickLabel, "Learn more", 32, white, true);

    Node& close = Place(*root, "adCloseBtn", {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {88, 88});
    AddImage(close, atlas, "icon_close", white, {0.35f, 0.35f, 0.4f, 1});
    close.AddComponent<Button>().onClick.AddListener([this] {
        if (actions.close) actions.close();
    });
    // Without the icon the button would be a bare rectangle, so it gets a letter instead.
    if (!atlas || !atlas->Find("icon_close")) {
        Node& x = Place(close, "label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        AddText(x, "X", 40, white, true);
    }
}

void TestAdScreen::Open(AdFormat format)
{
    if (!Root()) Build();
    video = format == AdFormat::Rewarded;
    title->SetText(video ? "Rewarded video" : "Test Ad");
    const SpriteAtlas* atlas = FindAtlas(world);
    // When the sprite is not found, the icon keeps the look it already has.
    if (const Sprite* s = atlas ? atlas->Find(video ? "icon_video" : "icon_star") : nullptr) icon->SetSprite(s);
    countdown->SetText(video ? "" : "Interstitial");
    progress->SetActive(video);
    // A video has nothing to leave the game for; the button is the interstitial's.
    click->SetActive(!video);
    hint->SetActive(video);
    // The whole seconds shown are never below 0, so -1 matches none of them and the first
    // SetProgress after opening always writes the label.
    shownSeconds = -1;
    shownEarned = false;
    root->SetActive(true);
}

void TestAdScreen::SetProgress(float secondsLeft, float totalSeconds, bool earned)
{
    if (!IsOpen() || !video) return;
    // With 1.5 s left of 5 the bar is filled to 0.7 and the label reads 2, since seconds round up
    // and 0 comes only when the time is over. A total of zero counts as full, which avoids
    // dividing by it.
    progressFill->SetFillAmount(totalSeconds > 0 ? 1 - secondsLeft / totalSeconds : 1);
    // The label changes once a second; rewriting it every frame would lay
    // the text out again each time.
    const int whole = static_cast<int>(std::ceil(secondsLeft));
    if (whole == shownSeconds && earned == shownEarned) return;
    shownSeconds = whole;
    shownEarned = earned;
    countdown->SetText(earned ? "Reward earned" : "Reward in " + std::to_string(whole));
}

// Harmless before the first Open and after the scene has destroyed the nodes.
void TestAdScreen::Close()
{
    if (Root()) root->SetActive(false);
}

} // namespace engine
