#pragma once
// The simulated network's test banner: a strip across the screen's width
// at the banner's position (the smart size: 90 canvas units, what 50 dp
// is on a phone 360 dp wide), over every game screen and below the
// full-screen test ad. The strip is the button "adBannerBtn": tapping it
// counts as a click on the ad. It takes the touches it covers, as a real
// banner does.
//
// Built in code when first shown; the scene owns the nodes.

#include "engine/adnet/AdTypes.h"
#include "engine/scene/NodeHandle.h"

#include <functional>
#include <memory>

namespace engine {

class Node;
class World;

class TestBannerStrip {
public:
    static constexpr int kSortingOrder = 999;

    TestBannerStrip(World& world, AdSize size, AdPosition position, std::function<void()> click);
    ~TestBannerStrip();
    TestBannerStrip(const TestBannerStrip&) = delete;
    TestBannerStrip& operator=(const TestBannerStrip&) = delete;

    void SetShown(bool shown);
    bool IsShown() const;
    Node* Root() const;

private:
    void Build();

    World& world;
    AdSize size;
    AdPosition position;
    std::function<void()> click;
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);
    NodeHandle root;
};

} // namespace engine
