#pragma once
// A full-screen ad shown at a break in the game. One object shows one ad:
// once shown it is used up and a new object has to be made and loaded.
//
// Events are delivered on the main thread, never from inside the call that
// caused them.

#include "engine/adnet/AdEvent.h"
#include "engine/adnet/AdTypes.h"

namespace engine {

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    virtual void LoadAd(const AdRequest& request) = 0;
    // Loaded and not yet shown.
    virtual bool IsLoaded() const = 0;
    // Shows the ad when it is loaded; does nothing otherwise.
    virtual void Show() = 0;
    // Drops the ad (closing it silently if it is on screen) and any event
    // not yet delivered; the object does nothing afterwards.
    virtual void Destroy() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<const AdError&> onAdFailedToLoad;
    AdEvent<> onAdOpening;
    AdEvent<> onAdClosed;
    AdEvent<> onAdLeavingApplication;

protected:
    InterstitialAd() = default;
};

} // namespace engine
