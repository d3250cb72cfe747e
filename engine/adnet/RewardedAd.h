#pragma once
// A full-screen video that pays the player for watching it to the end. One
// object shows one video: once shown it is used up. A show that fails
// leaves the object loaded, so it can be tried again.
//
// A watched video reports onUserEarnedReward before onAdClosed; a video
// closed early reports only onAdClosed. Events are delivered on the main
// thread, never from inside the call that caused them.

#include "engine/adnet/AdEvent.h"
#include "engine/adnet/AdTypes.h"

namespace engine {

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the video; when it cannot (not loaded, another ad on screen)
    // onAdFailedToShow says why.
    virtual void Show() = 0;

    AdEvent<> onAdLoaded;
    AdEvent<const AdError&> onAdFailedToLoad;
    AdEvent<> onAdOpening;
    AdEvent<const AdError&> onAdFailedToShow;
    AdEvent<const AdReward&> onUserEarnedReward;
    AdEvent<> onAdClosed;

protected:
    RewardedAd() = default;
};

} // namespace engine
