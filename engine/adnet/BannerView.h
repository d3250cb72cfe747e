#pragma once
// A banner ad: a strip at a fixed place on the screen over the game. It is
// visible from its creation, so a banner that finishes loading appears at
// once unless it has been hidden; Show and Hide only change that flag and
// may be called before it has loaded.
//
// A loaded banner may refresh itself: each refresh reports onAdLoaded or
// onAdFailedToLoad again. Events are delivered on the main thread, never
// from inside the call that caused them.

#include "engine/adnet/AdEvent.h"
#include "engine/adnet/AdTypes.h"

namespace engine {

class BannerView {
public:
    virtual ~BannerView() = default;
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    // Starts a load; a load already under way is replaced by this one.
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the banner off the screen and drops its load and any event not
    // yet delivered; the object does nothing afterwards.
    virtual void Destroy() = 0;

    virtual bool IsLoaded() const = 0;
    virtual bool IsVisible() const = 0;
    bool IsOnScreen() const { return IsLoaded() && IsVisible(); }

    AdEvent<> onAdLoaded;
    AdEvent<const AdError&> onAdFailedToLoad;
    // The player tapped the banner and the ad opens over the game ...
    AdEvent<> onAdOpening;
    // ... and was closed again.
    AdEvent<> onAdClosed;
    // The tap takes the player out of the game (a store, a browser).
    AdEvent<> onAdLeavingApplication;

protected:
    BannerView() = default;
};

} // namespace engine
