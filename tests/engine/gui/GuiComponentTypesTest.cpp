/*
 * Registers the GUI component types with a template store, writes templates as JSON files and
 * instantiates them, checking that properties reach the right fields and that broken ones are
 * reported with their node. The fixture lays out a small resource tree with a font, an atlas
 * picture and its sprite list, which the templates refer to by path without an extension. A
 * raycast at the end of the first test confirms that the built screen is also laid out and can be
 * hit.
 */
#include "engine/graphics/ImageIO.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Font.h"
#include "engine/gui/GuiComponentTypes.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace engine;

// The members are set up before the constructor body runs, so the world is given root while its
// files are still to be written. They exist by the time a test loads its first template.
class GuiComponentTypesTest : public ::testing::Test {
protected:
    GuiComponentTypesTest()
    {
        std::filesystem::create_directories(root / "Prefab/UI");
        std::filesystem::create_directories(root / "Texture/Atlas");
        std::filesystem::create_directories(root / "Fonts");
        // The fixture is built again for each test, and tests in one process share the directory,
        // so the font may already be there; without overwriting, the copy would throw.
        std::filesystem::copy_file(std::filesystem::path(DG_RES_DIR) / "Fonts/Comfortaa-Bold.ttf", root / "Fonts/Comfortaa-Bold.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        SavePng(Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255), 0, ""}, root / "Texture/Atlas/Car.png");
        // Names one sprite, 32 x 16 pixels at the picture's corner. The atlas is later addressed
        // as "Texture/Atlas/Car", the path shared by the .png and this .json.
        std::ofstream(root / "Texture/Atlas/Car.json")
            << R"({"image": "Car.png", "sprites": {"icon_taxi": {"x": 0, "y": 0, "w": 32, "h": 16}}})";
    }
    // Takes the bare template name, which must also be the name of the root node in the JSON, or
    // loading fails.
    void Write(const std::string& name, const std::string& json) { std::ofstream(root / ("Prefab/UI/" + name + ".json")) << json; }

    // Has to stay above world, which is constructed from it.
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("dg-gui-templates-" + std::to_string(getpid()));
    World world{WorldDef{root, 1, nullptr}};
    UiSystem& ui = UiSystem::Install(world);
    TemplateStore& templates = world.SetService(std::make_unique<TemplateStore>(world));
};

TEST_F(GuiComponentTypesTest, BuildsAScreenFromATemplate)
{
    // Comes before Instantiate, because a template with a component type the registry does not
    // know cannot be loaded.
    RegisterGuiComponents(templates.Registry());
    Write("GameUI", R"({
      "name": "GameUI",
      "components": [{"type": "Canvas", "overrideSorting": true, "sortingOrder": 10, "sortingLayerName": "UI"}],
      "children": [
        {"name": "NitBtn", "components": [
          {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [120, 120], "anchoredPosition": [-20, 20]},
          {"type": "Image", "atlas": "Texture/Atlas/Car", "sprite": "icon_taxi", "color": [1, 0.5, 0.5]},
          {"type": "Button", "transition": "Scale", "pressedScale": 0.85, "targetGraphic": "NitNum"},
          {"type": "PointerTrigger"}],
         "children": [{"name": "NitNum", "components": [
           {"type": "Image", "imageType": "Filled", "fillMethod": "Vertical", "fillOrigin": "Top", "fillAmount": 0.25, "raycastTarget": false}]}]},
        {"name": "tipText", "components": [
          {"type": "RectTransform", "sizeDelta": [400, 80]},
          {"type": "Text", "text": "Go!", "font": "Fonts/Comfortaa-Bold", "fontSize": 48, "alignment": "MiddleCenter", "effect": "Outline"}]},
        {"name": "Scroll View", "components": [
          {"type": "RectTransform", "sizeDelta": [600, 200]}, {"type": "RectMask"},
          {"type": "ScrollRect", "content": "Content", "vertical": false, "movementType": "Clamped", "inertia": false}],
         "children": [{"name": "Content", "components": [{"type": "RectTransform", "pivot": [0, 1]}, {"type": "CanvasGroup", "alpha": 0.5}]}]}
      ]})");
    // The screen's own canvas is nested under this one, which is where overrideSorting and
    // sortingOrder have a meaning.
    Node& canvasNode = world.GetScene().CreateNode("Canvas");
    canvasNode.AddComponent<Canvas>();
    Node& screen = templates.Instantiate("Prefab/UI/GameUI", &canvasNode);

    EXPECT_EQ(screen.GetComponent<Canvas>()->sortingOrder, 10);
    EXPECT_TRUE(screen.GetComponent<Canvas>()->overrideSorting);
    Node& nit = *screen.Find("NitBtn");
    EXPECT_EQ(nit.GetComponent<RectTransform>()->AnchoredPosition(), (Vec2{-20, 20}));
    EXPECT_EQ(nit.GetComponent<UiImage>()->GetSprite()->name, "icon_taxi");
    auto& button = *nit.GetComponent<Button>();
    EXPECT_EQ(button.transition, ButtonTransition::Scale);
    // The template names only "NitNum", a path relative to the button's node, and the reference
    // ends up at the image component on it.
    EXPECT_EQ(button.targetGraphic, screen.Find("NitBtn/NitNum")->GetComponent<UiImage>());
    auto& gauge = *screen.Find("NitBtn/NitNum")->GetComponent<UiImage>();
    EXPECT_EQ(gauge.type, ImageType::Filled);
    // The name "Top" in the template becomes the numeric origin that belongs to the vertical fill
    // method.
    EXPECT_EQ(gauge.fillOrigin, fill_origin::Top);
    EXPECT_FLOAT_EQ(gauge.FillAmount(), 0.25f);
    auto& text = *screen.Find("tipText")->GetComponent<Text>();
    EXPECT_EQ(text.GetText(), "Go!");
    EXPECT_EQ(text.font->Name(), "Comfortaa-Bold");
    EXPECT_EQ(text.alignment, TextAnchor::MiddleCenter);
    auto& scroll = *screen.Find("Scroll View")->GetComponent<ScrollRect>();
    EXPECT_EQ(scroll.content, screen.Find("Scroll View/Content")->GetComponent<RectTransform>());
    EXPECT_EQ(scroll.movementType, MovementType::Clamped);

    // The nitro button sits in the bottom-right corner of the screen.
    ui.Layout();
    // The button is 120 wide and set in by 20, so x runs from 500 to 620 and y from 996 to 1116.
    // The point 560,1056 is its centre. NitNum has raycastTarget off, so the hit goes to the
    // button's node and not to the child.
    Node* hit = ui.RaycastTop({640 - 80, 1136 - 80});
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Name(), "NitBtn");
}

TEST_F(GuiComponentTypesTest, BrokenPropertiesNameTheirPlace)
{
    RegisterGuiComponents(templates.Registry());
    struct Case {
        // The JSON of a single component, which is pasted into an otherwise valid template.
        const char* component;
        const char* message;
    } cases[] = {
        {R"({"type": "Image", "imageType": "Tiled"})", "property \"imageType\""},
        {R"({"type": "Image", "atlas": "Texture/Atlas/Car", "sprite": "icon_none"})", "has no sprite \"icon_none\""},
        {R"({"type": "Image", "sprite": "../Gift/none"})", "property \"sprite\": ResourceStore: resource path \"../Gift/none\" leaves"},
        {R"({"type": "Text", "fontSize": 0})", "property \"fontSize\": must be at least 1"},
        {R"({"type": "Text", "colour": [1, 1, 1]})", "unknown property \"colour\""},
        {R"({"type": "Button", "targetGraphic": "."})", "has no Image or Text"},
        {R"({"type": "ScrollRect"})", "\"content\""},
    };
    // Each case gets its own template name, because the whole loop shares one store and templates
    // are kept by path.
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "Broken" + std::to_string(n++);
        // The component sits on the child "w" and not on the root, so the error has to give a full
        // node path such as "Broken0/w".
        Write(name, std::string(R"({"name": ")") + name + R"(", "children": [{"name": "w", "components": [)" + c.component + "]}]}");
        try {
            templates.Instantiate("Prefab/UI/" + name);
            // Records the failure without leaving the loop, so the remaining cases are still
            // tried.
            ADD_FAILURE() << c.component;
        } catch (const TemplateError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_NE(what.find("node \"" + name + "/w\""), std::string::npos) << what;
        }
    }
}

} // namespace
