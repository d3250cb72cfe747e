#pragma once
// The full-screen test ad of the simulated network: a dimmed screen over
// everything the game draws (its canvas sorts at 1000, above every game
// screen), a panel that says which kind of ad it is, a countdown with a
// progress bar for videos, on interstitials a "Learn more" button
// ("adClickBtn", the tap that would leave the game) and a close button ("adCloseBtn"). The dim
// takes every touch, so nothing below can be tapped while the ad shows.
//
// Built in code on first use and reused; the scene owns the nodes.

#include "engine/adnet/AdTypes.h"
#include "engine/scene/NodeHandle.h"

#include <functional>
#include <memory>

namespace engine {

class Node;
class Text;
class UiImage;
class World;

class TestAdScreen {
public:
    static constexpr int kSortingOrder = 1000;

    struct Actions {
        std::function<void()> close;
        std::function<void()> click;
    };

    TestAdScreen(World& world, Actions actions);
    ~TestAdScreen();
    TestAdScreen(const TestAdScreen&) = delete;
    TestAdScreen& operator=(const TestAdScreen&) = delete;

    void Open(AdFormat format);
    // Videos only: seconds still to watch out of total; earned once they are up.
    void SetProgress(float secondsLeft, float totalSeconds, bool earned);
    void Close();
    bool IsOpen() const;
    // Null until first opened or once the scene has destroyed it.
    Node* Root() const;

private:
    void Build();

    World& world;
    Actions actions;
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    NodeHandle root;
    Text* title = nullptr;
    Text* countdown = nullptr;
    NodeHandle progress;
    NodeHandle click;
    NodeHandle hint;
    UiImage* progressFill = nullptr;
    UiImage* icon = nullptr;
    bool video = false;
    int shownSeconds = -1;
    bool shownEarned = false;
};

} // namespace engine
