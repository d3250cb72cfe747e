#pragma once
// A player of the garage, as the genre's players play it: every car bought
// as soon as a slot is free and the offer affordable, every pair of equal
// cars merged, every gift box opened, a race now and then (for the
// diamonds and the next stage), and the income boost kept running with
// diamonds. The three kinds of player differ only in the rewarded videos
// they take: none, some (free coins twice an hour, a boost video when the
// boost runs out), or every one that is offered.
//
// It plays through the game's own screens with a finger (SoakGame), on a
// real save, from the first launch, and samples what a designer wants to
// see every few minutes of play.

#include "engine/core/Decimal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace soak {
class RaceSoak;
class SoakGame;
} // namespace soak

namespace economy {

enum class VideoHabit { Never, Some, Always };

// "never", "some", "always"; throws std::invalid_argument on anything else.
VideoHabit ParseVideoHabit(std::string_view name);
std::string_view VideoHabitName(VideoHabit habit);

struct Sample {
    double hours = 0;
    int bestLevel = 0;
    int openSlots = 0;
    int cars = 0;
    engine::Decimal gold;
    // Gold earned per second by the board at that moment, boost included.
    engine::Decimal incomePerSecond;
    // Minutes the player has been waiting for the next car at that moment:
    // a slot free, nothing to merge, the offer too dear (0 when not waiting).
    double waitMinutes = 0;
    // Longest the player waited at any moment since the last sample: a wait
    // that began and ended between two samples still shows.
    double longestWaitMinutes = 0;
    // Share of the last sample interval in which a slot was free, nothing
    // could be merged, and the offer could not be paid: the player waits.
    double blockedShare = 0;
    // Share of the last sample interval spent in waits beyond their first
    // kIdleAfterSeconds: a gap of a few seconds between two purchases is
    // play, a wait past half a minute is the player looking at a still board.
    double idleShare = 0;
    int stage = 0;
};

struct Tally {
    int carsBought = 0;
    int merges = 0;
    int giftsOpened = 0;
    int races = 0;
    int videos = 0;
    int boostsBought = 0;
    int carsScrapped = 0;
    // Hours of play at which each best level was first reached (index = level).
    std::vector<double> hoursToLevel;
};

class EconomyPlayer {
public:
    // Minutes of play between two samples.
    static constexpr int kSampleMinutes = 5;
    static constexpr int kIdleAfterSeconds = 30;

    EconomyPlayer(soak::SoakGame& game, VideoHabit habit);
    ~EconomyPlayer();

    // From the first launch (its tutorial race) into the garage.
    void Start();
    // Plays this many hours, or until every slot holds a level-30 car.
    void Play(double hours);

    const std::vector<Sample>& Samples() const { return samples; }
    const Tally& GetTally() const { return tally; }

private:
    void Decide();
    bool OpenGift();
    bool MergePair();
    bool Buy();
    bool ScrapWeakest();
    void TakeVideos();
    void KeepBoost();
    void Race();
    void TakeSample();
    bool Waiting() const;
    engine::Decimal IncomePerSecond() const;
    double Hours() const;
    void Settle(int frames);

    soak::SoakGame& game;
    VideoHabit habit;
    std::unique_ptr<soak::RaceSoak> races;
    std::vector<Sample> samples;
    Tally tally;
    std::int64_t blockedFrames = 0;
    std::int64_t idleFrames = 0;
    // Frames of the wait in progress.
    std::int64_t waitingFrames = 0;
    // Longest value of waitingFrames since the last sample.
    std::int64_t longestWaitFrames = 0;
    std::int64_t nextRaceFrame = 0;
    std::int64_t nextCoinsVideoFrame = 0;
    std::int64_t nextBoostVideoFrame = 0;
};

} // namespace economy
