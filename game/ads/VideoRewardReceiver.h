#pragma once
// A screen that offers a rewarded video and pays its reward itself. The ad
// manager calls GetVideoReward when the video's reward arrives, and only
// while the screen that asked for it is still open.

namespace game {

class VideoRewardReceiver {
public:
    virtual ~VideoRewardReceiver() = default;
    virtual void GetVideoReward() = 0;

protected:
    VideoRewardReceiver() = default;
    VideoRewardReceiver(const VideoRewardReceiver&) = default;
    VideoRewardReceiver& operator=(const VideoRewardReceiver&) = default;
};

} // namespace game
