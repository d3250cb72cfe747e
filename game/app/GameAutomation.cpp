/*
 * Turns JSON request lines into input events, frames and queries on the running game. A line goes
 * from the channel to the router, which calls the handler that Register bound to its command, and
 * the handler's JSON goes back as the reply. Handlers that act on a node find it by name path in
 * the open screens, take its centre on the screen, inject events there and run frames so that the
 * game sees them. Injected events wait in the frame loop, so nothing happens until a frame runs.
 * Handlers report bad requests by throwing AutomationError.
 */
#include "game/app/GameAutomation.h"

#include "game/app/AutomationSections.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"

#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/core/UtcClock.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiSystem.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Platform.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

using engine::AutomationError;
using engine::CommandRouter;
using Json = CommandRouter::Json;

// Each headless frame lasts exactly this long, so the same script gives the same game time on a
// fast or a slow machine.
constexpr double kHeadlessStep = 1.0 / 60.0;
// Long enough for any script; a typo of a few zeros stays bounded.
constexpr long long kMaxFramesPerCommand = 60LL * 60 * 60;

// Gives the class name without its namespaces: "game::TipsUI" becomes "TipsUI". If demangling
// fails, the raw typeid name is used instead.
std::string TypeName(const engine::Component& c)
{
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it must be released with std::free and not
    // with delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(c).name();
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

// Describes a node and everything below it by recursion. Inactive nodes are included, with both
// active flags, unlike in the searches below, which skip them. The "text" member is present only
// when the node itself carries a Text.
Json Tree(const engine::Node& node)
{
    Json out;
    out["name"] = node.Name();
    out["active"] = node.ActiveSelf();
    out["activeInHierarchy"] = node.ActiveInHierarchy();
    Json components = Json::array();
    for (std::size_t i = 0; i < node.ComponentCount(); ++i) components.push_back(TypeName(node.ComponentAt(i)));
    out["components"] = std::move(components);
    if (auto* text = node.GetComponent<engine::Text>()) out["text"] = text->GetText();
    Json children = Json::array();
    for (std::size_t i = 0; i < node.ChildCount(); ++i) children.push_back(Tree(*node.Child(i)));
    out["children"] = std::move(children);
    return out;
}

// The first active node named `name` at or below root, depth first.
engine::Node* FindActive(engine::Node& root, std::string_view name, bool includeRoot)
{
    // An inactive node hides its whole subtree, so the search does not descend into it.
    if (!root.ActiveInHierarchy()) return nullptr;
    if (includeRoot && root.Name() == name) return &root;
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
        if (engine::Node* found = FindActive(*root.Child(i), name, true)) return found;
    return nullptr;
}

// Resolves a path such as "Panel/Buy". Each segment may lie at any depth below the one before it,
// so nodes in between can be left out. Only the first segment may match root itself; later ones
// must be strictly below, so "A/A" needs two nodes. The first match of a segment is kept: if the
// next segment is not under it, the result is null and other nodes of the earlier name are not
// tried.
engine::Node* FindPath(engine::Node& root, std::string_view path)
{
    engine::Node* current = &root;
    bool first = true;
    while (current) {
        const auto slash = path.find('/');
        current = FindActive(*current, path.substr(0, slash), first);
        first = false;
        // With no slash left, substr(0, npos) above has taken the whole rest as the last segment,
        // so current is the answer, null included.
        if (slash == std::string_view::npos) return current;
        path.remove_prefix(slash + 1);
    }
    return nullptr;
}

// Open screens, topmost first.
std::vector<UIBase*> OpenScreens()
{
    std::vector<UIBase*> screens;
    if (!UIMgr::ins) return screens;
    for (const auto& [type, node] : UIMgr::ins->uiDic)
        if (auto* screen = UIMgr::ins->GetUI(type)) screens.push_back(screen);
    // A stable sort keeps screens of the same layer in the order uiDic lists them.
    std::stable_sort(screens.begin(), screens.end(), [](UIBase* a, UIBase* b) { return a->uiLayer > b->uiLayer; });
    return screens;
}

} // namespace

GameAutomation::GameAutomation(engine::World& w, engine::FrameLoop& l, engine::OffsetUtcClock& c, bool h)
    : world(w), loop(l), clock(c), headless(h)
{
    // An existing StateSections service is kept, so sections that others have already added to it
    // survive.
    if (!world.FindService<engine::StateSections>()) world.SetService(std::make_unique<engine::StateSections>());
    AddGameStateSections(world, world.GetService<engine::StateSections>());
    Register();
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the complete types.
GameAutomation::~GameAutomation() = default;

void GameAutomation::RunHeadless(engine::LineChannel& channel)
{
    // Ends on the "quit" command, on a quit from the game itself, or when PopBlocking reports the
    // end of input with an empty result.
    while (!quitAsked && !loop.QuitRequested()) {
        auto line = channel.PopBlocking();
        if (!line) break;
        channel.Write(router.Handle(*line));
    }
}

void GameAutomation::Poll(engine::LineChannel& channel)
{
    while (!quitAsked) {
        auto line = channel.TryPop();
        // An empty queue returns at once, so the window's frames are not held up waiting for a
        // command.
        if (!line) return;
        channel.Write(router.Handle(*line));
    }
}

void GameAutomation::RunFrames(long long count)
{
    // Both limits are checked before the first frame, so a refused count leaves the game
    // untouched. The upper one is 216000 frames, an hour at 60 per second.
    if (count < 0) throw AutomationError("frame count must not be negative");
    if (count > kMaxFramesPerCommand) throw AutomationError("at most " + std::to_string(kMaxFramesPerCommand) + " frames per command");
    // A quit raised during a frame ends the run early, so fewer than count frames may have passed;
    // replies therefore carry the loop's own frame number. With a window the platform paces each
    // frame and supplies its length.
    for (long long i = 0; i < count && !loop.QuitRequested(); ++i)
        loop.Frame(headless ? kHeadlessStep : loop.GetPlatform().WaitNextFrame());
}

engine::Node& GameAutomation::FindNode(const Json& request, const char* member)
{
    const std::string path = CommandRouter::RequireString(request, member);
    if (path.empty()) throw AutomationError("empty node name");
    // Screens are tried from the top down, so when two of them hold the same name the one in front
    // is taken.
    for (UIBase* screen : OpenScreens())
        if (engine::Node* node = FindPath(screen->GetNode(), path)) return *node;
    // Overlays outside the screens (the ad network's test ads) are scene
    // roots with a canvas of their own.
    const engine::Scene& scene = world.GetScene();
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        if (scene.Root(i)->GetComponent<engine::Canvas>())
            if (engine::Node* node = FindPath(*scene.Root(i), path)) return *node;
    throw AutomationError("no active node \"" + path + "\" in the open screens");
}

// Gives the point where pointer events for a node are aimed, or throws if the node has no place on
// a canvas.
engine::Vec2 GameAutomation::ScreenCentre(engine::Node& node)
{
    auto* ui = world.FindService<engine::UiSystem>();
    // Layout runs first so that the corners reflect changes made since the last frame.
    if (ui) ui->Layout();
    auto* rect = node.GetComponent<engine::RectTransform>();
    engine::Vec2 corners[4];
    if (!rect || !rect->GetScreenCorners(corners)) throw AutomationError("node \"" + node.Name() + "\" is not placed on a canvas");
    // The mean of all four corners is the middle even of a rotated rectangle: (0,0), (100,0),
    // (100,40) and (0,40) give (50,20).
    return {(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4, (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4};
}

void GameAutomation::Register()
{
    // While the app is paused frames run but step nothing of the game; the
    // reply says so.
    auto frameReply = [this] {
        Json reply{{"frame", loop.FrameCount()}};
        if (world.App().Paused()) reply["paused"] = true;
        return reply;
    };

    router.Register("frames", [this, frameReply](const Json& r) {
        RunFrames(CommandRouter::RequireInt(r, "n"));
        return frameReply();
    });
    router.Register("wait", [this, frameReply](const Json& r) {
        const double seconds = CommandRouter::RequireNumber(r, "seconds");
        if (!std::isfinite(seconds) || seconds < 0) throw AutomationError("\"wait\": seconds must be a number of at least 0");
        // Rounded to whole frames at 60 per second: 0.5 s runs 30 frames, 0.01 s runs 1 and 0.005
        // s runs none. A windowed run uses the same count, so its real duration depends on the
        // platform's pace.
        RunFrames(std::llround(seconds / kHeadlessStep));
        return frameReply();
    });

    // Only queues the event; the caller must run a frame to deliver it.
    auto pointer = [this](engine::InputEventType type, engine::Vec2 at) {
        engine::InputEvent e;
        e.type = type;
        e.position = at;
        loop.Inject(e);
    };
    // Names the node that the pointer would really meet at this point. It can differ from the
    // requested one, for example when a popup covers it, and is null when nothing is there.
    auto hitName = [this](engine::Vec2 at) {
        auto* ui = world.FindService<engine::UiSystem>();
        engine::Node* hit = ui ? ui->RaycastTop(at) : nullptr;
        return hit ? Json(hit->Name()) : Json(nullptr);
    };

    router.Register("tap", [this, pointer, hitName](const Json& r) {
        const engine::Vec2 at = ScreenCentre(FindNode(r, "node"));
        // Asked before the press, because the tap may close or change the screen.
        Json hit = hitName(at);
        pointer(engine::InputEventType::PointerDown, at);
        // Press and release are delivered in separate frames, so one tap advances the game by two.
        RunFrames(1);
        pointer(engine::InputEventType::PointerUp, at);
        RunFrames(1);
        return Json{{"hit", hit}, {"frame", loop.FrameCount()}};
    });
    // Leaves the pointer pressed, so a script can run frames or other commands before it sends
    // "up".
    router.Register("down", [this, pointer, hitName](const Json& r) {
        const engine::Vec2 at = ScreenCentre(FindNode(r, "node"));
        Json hit = hitName(at);
        pointer(engine::InputEventType::PointerDown, at);
        RunFrames(1);
        return Json{{"hit", hit}, {"frame", loop.FrameCount()}};
    });
    router.Register("up", [this, pointer, hitName](const Json& r) {
        const engine::Vec2 at = ScreenCentre(FindNode(r, "node"));
        Json hit = hitName(at);
        pointer(engine::InputEventType::PointerUp, at);
        RunFrames(1);
        return Json{{"hit", hit}, {"frame", loop.FrameCount()}};
    });
    // Both ends are located before the press, so the path stays fixed even if the dragged node
    // moves. The gesture takes steps + 2 frames: 12 with the default of 10.
    router.Register("drag", [this, pointer, hitName](const Json& r) {
        const engine::Vec2 from = ScreenCentre(FindNode(r, "from"));
        const engine::Vec2 to = ScreenCentre(FindNode(r, "to"));
        const long long steps = r.contains("frames") ? CommandRouter::RequireInt(r, "frames") : 10;
        if (steps < 1 || steps > 600) throw AutomationError("\"drag\": frames must be 1 to 600");
        Json hit = hitName(from);
        pointer(engine::InputEventType::PointerDown, from);
        RunFrames(1);
        for (long long i = 1; i <= steps; ++i) {
            // t runs from 1/steps to exactly 1, so the last move lands on the target: from x 100
            // to x 200 in 10 steps, the third move is at 130.
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            pointer(engine::InputEventType::PointerMove, from + (to - from) * t);
            RunFrames(1);
        }
        // Read before the release, since dropping may rearrange what lies under the pointer.
        Json dropped = hitName(to);
        pointer(engine::InputEventType::PointerUp, to);
        RunFrames(1);
        return Json{{"hit", hit}, {"over", dropped}, {"frame", loop.FrameCount()}};
    });

    // Queues the key without running a frame, so it takes effect with the next command that runs
    // one. "back" is a single event and ignores "action"; for the other keys "down" and "up" are
    // separate requests.
    router.Register("key", [this](const Json& r) {
        const std::string key = CommandRouter::RequireString(r, "key");
        engine::InputEvent e;
        if (key == "back") {
            e.type = engine::InputEventType::Back;
            loop.Inject(e);
            return Json::object();
        }
        if (key == "left") e.key = engine::KeyCode::Left;
        else if (key == "right") e.key = engine::KeyCode::Right;
        else if (key == "space") e.key = engine::KeyCode::Space;
        else throw AutomationError("\"key\": unknown key \"" + key + "\" (known: back, left, right, space)");
        const std::string action = r.contains("action") ? CommandRouter::RequireString(r, "action") : "down";
        if (action == "down") e.type = engine::InputEventType::KeyDown;
        else if (action == "up") e.type = engine::InputEventType::KeyUp;
        else throw AutomationError("\"key\": action must be \"down\" or \"up\", not \"" + action + "\"");
        loop.Inject(e);
        return Json::object();
    });
    // The loop handles events before it decides whether to step, so the frame run here is already
    // a paused one.
    router.Register("pause", [this, frameReply](const Json&) {
        engine::InputEvent e;
        e.type = engine::InputEventType::Pause;
        loop.Inject(e);
        RunFrames(1);
        return frameReply();
    });
    router.Register("resume", [this, frameReply](const Json&) {
        engine::InputEvent e;
        e.type = engine::InputEventType::Resume;
        loop.Inject(e);
        RunFrames(1);
        return frameReply();
    });

    router.Register("window", [this](const Json& r) {
        if (!headless) throw AutomationError("\"window\": a window keeps its own size; resize it instead");
        const long long width = CommandRouter::RequireInt(r, "width");
        const long long height = CommandRouter::RequireInt(r, "height");
        // Checked as long long before the narrowing to int below, so the casts cannot lose digits.
        if (width < 64 || height < 64 || width > 16384 || height > 16384)
            throw AutomationError("\"window\": width and height must be 64 to 16384 pixels");
        loop.Resize({static_cast<int>(width), static_cast<int>(height)});
        return Json{{"width", width}, {"height", height}};
    });

    router.Register("text", [this](const Json& r) {
        engine::Node& node = FindNode(r, "node");
        // Children are searched too, so naming a button gives the text of its label.
        auto* text = node.GetComponentInChildren<engine::Text>();
        if (!text) throw AutomationError("node \"" + node.Name() + "\" holds no text");
        return Json{{"text", text->GetText()}};
    });
    router.Register("tree", [this](const Json& r) {
        // Without a node the reply covers all scene roots, inactive ones included; a named node
        // must be active, as FindNode requires.
        if (!r.contains("node")) {
            Json roots = Json::array();
            for (std::size_t i = 0; i < world.GetScene().RootCount(); ++i) roots.push_back(Tree(*world.GetScene().Root(i)));
            return Json{{"tree", roots}};
        }
        return Json{{"tree", Tree(FindNode(r, "node"))}};
    });
    router.Register("state", [this](const Json&) { return State(); });

    router.Register("clock", [this](const Json& r) {
        const double offset = CommandRouter::RequireNumber(r, "offset");
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused as well. Offsets may be negative.
        if (!(std::fabs(offset) <= engine::OffsetUtcClock::maxOffsetSeconds)) throw AutomationError("\"clock\": offset out of range");
        clock.SetOffsetSeconds(offset);
        return Json{{"offset", offset}, {"now", clock.NowTicks() / engine::kTicksPerSecond}};
    });
    router.Register("screenshot", [this](const Json& r) {
        const std::string path = CommandRouter::RequireString(r, "path");
        if (path.empty()) throw AutomationError("\"screenshot\": empty path");
        return Screenshot(path);
    });
    router.Register("quit", [this](const Json&) {
        // The flag stops the command loops after this reply is written; RequestQuit stops the
        // frame loop.
        quitAsked = true;
        world.App().RequestQuit();
        return Json{{"frame", loop.FrameCount()}};
    });
}

Json GameAutomation::State()
{
    Json out;
    Json screens = Json::array();
    auto open = OpenScreens();
    // OpenScreens lists the topmost first; the reply lists the bottom one first and the topmost
    // last.
    std::reverse(open.begin(), open.end());
    for (UIBase* screen : open) screens.push_back(std::string(UITypeName(screen->uiType)));
    out["screens"] = std::move(screens);
    std::string tip;
    if (UIMgr::ins)
        if (auto* tips = UIMgr::ins->GetUI<TipsUI>(); tips && tips->myText) tip = tips->myText->GetText();
    out["tip"] = tip;
    out["timeScale"] = world.Time().TimeScale();
    out["frame"] = loop.FrameCount();
    out["paused"] = world.App().Paused();
    if (auto* sections = world.FindService<engine::StateSections>()) sections->DescribeInto(out);
    return out;
}

Json GameAutomation::Screenshot(const std::filesystem::path& file)
{
    if (engine::Renderer* renderer = loop.GetRenderer()) {
        // Draws afresh so that the picture shows changes made since the last presented frame.
        loop.Draw();
        renderer->Screenshot(file);
        return Json{{"path", file.string()}};
    }
    if (!offscreen) {
        try {
            engine::HeadlessPlatformDef def;
            def.offscreenGl = true;
            // The platform brings the GL context, so it is made before the renderer. The members
            // are declared in the same order, so the renderer is destroyed first, while its
            // context still exists.
            offscreen = std::make_unique<engine::HeadlessPlatform>(def);
            offscreenRenderer = std::make_unique<engine::GlRenderer>();
        } catch (const std::exception& e) {
            // If only the renderer failed, the platform would still be set, and the next request
            // would skip this block and use a null renderer. The reset makes that request try
            // again.
            offscreen.reset();
            throw AutomationError(std::string("\"screenshot\": no offscreen GL context can be made here: ") + e.what());
        }
    }
    auto* ui = world.FindService<engine::UiSystem>();
    // The UI is laid out at the offscreen size only for this picture. Its former size is put back
    // below and laid out again, so later taps aim at the same places as before.
    const engine::Vec2 before = ui ? ui->ScreenSize() : engine::Vec2{};
    const auto size = offscreen->DrawableSize();
    engine::UiDrawList list;
    if (ui) {
        ui->SetScreenSize(size.width, size.height);
        ui->BuildDrawList(list);
    }
    offscreenRenderer->Render(world.GetScene(), list, size.width, size.height);
    if (ui) {
        ui->SetScreenSize(static_cast<int>(before.x), static_cast<int>(before.y));
        ui->Layout();
    }
    offscreenRenderer->Screenshot(file);
    return Json{{"path", file.string()}, {"width", size.width}, {"height", size.height}};
}

} // namespace game
