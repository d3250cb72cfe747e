#pragma once
// The desktop's advertising network: every load answers after loadSeconds
// of real time (unscaled, so a paused game still loads its ads), filling
// with probability fillRate and failing with failureCode otherwise; draws
// come from a random source seeded by the settings, so a run replays
// exactly. Loaded banners appear as a test strip (TestBannerStrip); shown
// interstitials and videos as a full-screen test ad (TestAdScreen) that
// the player closes with "adCloseBtn" or the back key (which the game then
// does not see). A video pays once videoSeconds of
// real time have run; closing it sooner pays nothing. While a full-screen
// ad shows, the game stands still (time scale 0) and gets its time scale
// back when the ad closes.
//
// Deterministic mode for tests: ScriptLoads fixes the outcome of the next
// loads of a format, in request order.
//
// Events reach the game through the World's main-thread queue, at the
// frame's drain after the network decided them.

#include "engine/adnet/AdNetwork.h"
#include "engine/adnet/AdSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;
class World;

class SimulatedAdNetwork final : public AdNetwork {
public:
    struct LoadOutcome {
        bool fill = true;
        AdErrorCode failure = AdErrorCode::NoFill;
        static LoadOutcome Fill() { return {true, AdErrorCode::NoFill}; }
        static LoadOutcome Fail(AdErrorCode code = AdErrorCode::NoFill) { return {false, code}; }
    };

    explicit SimulatedAdNetwork(World& world, AdSettings settings = {});
    ~SimulatedAdNetwork() override;
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    void SetPauseOnBackground(bool pause) override;
    void Initialize(std::string_view appId) override;
    std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(std::string adUnitId) override;
    std::optional<ShowingAd> Showing() const override;

    // The next loads of format end this way, in request order; then the
    // fill rate decides again.
    void ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes);

    const AdSettings& Settings() const;
    bool Initialized() const;
    const std::string& AppId() const;
    bool PauseOnBackground() const;
    // Loads asked for, by format, since the network was made.
    int LoadRequests(AdFormat format) const;

    // What a tap on the test ad's close or "Learn more" button does, for
    // callers without a pointer; false when no full-screen ad shows.
    bool CloseShowing();
    bool ClickShowing();
    // The test ad's and the visible banner's nodes, or null.
    Node* TestAdNode() const;
    Node* BannerNode() const;

private:
    class Core;
    World& world;
    std::shared_ptr<Core> core;
};

} // namespace engine
