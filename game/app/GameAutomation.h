#pragma once
// The game's QA interface: JSON lines on stdin, one JSON reply per line on
// stdout (the README lists the commands). Headless, time moves only through
// commands; with a window, commands are taken between frames while the game
// runs on.

#include "engine/automation/CommandRouter.h"
#include "engine/automation/LineChannel.h"

#include <filesystem>
#include <memory>

namespace engine {
class FrameLoop;
class HeadlessPlatform;
class Node;
class OffsetUtcClock;
class Renderer;
class World;
struct Vec2;
} // namespace engine

namespace game {

class GameAutomation {
public:
    // clock: the World's UTC clock, shifted by the "clock" command.
    GameAutomation(engine::World& world, engine::FrameLoop& loop, engine::OffsetUtcClock& clock, bool headless);
    ~GameAutomation();
    GameAutomation(const GameAutomation&) = delete;
    GameAutomation& operator=(const GameAutomation&) = delete;

    // Headless: reads and answers commands until "quit" or the end of input.
    void RunHeadless(engine::LineChannel& channel);
    // Windowed: answers whatever commands have arrived; call between frames.
    void Poll(engine::LineChannel& channel);

    // One request line in, one reply line out (for tests).
    std::string Handle(std::string_view line) { return router.Handle(line); }
    bool QuitAsked() const { return quitAsked; }

private:
    using Json = engine::CommandRouter::Json;

    void Register();
    void RunFrames(long long count);
    // The active node a request names, searched in the open screens from the topmost down.
    engine::Node& FindNode(const Json& request, const char* member);
    engine::Vec2 ScreenCentre(engine::Node& node);
    Json Screenshot(const std::filesystem::path& file);
    Json State();

    engine::World& world;
    engine::FrameLoop& loop;
    engine::OffsetUtcClock& clock;
    bool headless;
    bool quitAsked = false;
    engine::CommandRouter router;
    // Made on the first headless screenshot: an offscreen GL context and renderer.
    std::unique_ptr<engine::HeadlessPlatform> offscreen;
    std::unique_ptr<engine::Renderer> offscreenRenderer;
};

} // namespace game
