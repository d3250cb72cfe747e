#pragma once
// Races back to back as a player runs them: in the garage the car is
// chosen on the model stand and the play button pressed; the race HUD
// counts down, the autopilot drives; a fall past half the track takes the
// revive video, every fifth win's reward box goes on to the result screen,
// and the result screen returns to the garage, where the app goes to the
// background once (the game saves).
//
// The autopilot wins nearly every race, so some races are made to fall:
// the autopilot lets go past 60 % of the track and the car runs off at the
// next corner. It takes the wheel again after the revive video, or, in a
// race planned to fall twice, leaves the car to fall again and lose.

#include <cstdint>

namespace soak {

class SoakGame;

struct RaceTally {
    int races = 0;
    int wins = 0;
    int losses = 0;
    // Falls past half the track that opened the revive screen, and races
    // that went on after its video.
    int reviveOffers = 0;
    int revived = 0;
    std::int64_t frames = 0;
};

class RaceSoak {
public:
    explicit RaceSoak(SoakGame& game);

    // Ends the first launch's tutorial race when the start-up opened one,
    // then lays every stage's track once, so the floor pool holds what the
    // longest tracks need before memory is measured. (Each car is cached
    // with what its first race gives it, so the warm-up races must meet
    // every car: StageOf and CarOf do within the first CarCount() races.)
    void Prepare();

    int StageCount() const;
    int CarCount() const;
    // Race number i (from 0) of a run: every stage in turn, and a car that
    // moves on by one level with each race and one more with each round of
    // the stages, so each stage meets every car in turn.
    int StageOf(int i) const;
    int CarOf(int i) const;
    // Falls planned for race i: one in every twenty races, two in another.
    static int FallsOf(int i);

    // One race from the garage back to the garage, with 0, 1 or 2 planned
    // falls; true for a win. Throws SoakFailure when a step of it does not
    // happen.
    bool Race(int stage, int carLevel, int falls = 0);

    const RaceTally& Tally() const { return tally; }

private:
    // From "Go!" to the result screen, then back to the garage.
    bool Finish(const char* what, int falls);

    SoakGame& game;
    RaceTally tally;
    int stages = 0;
    int cars = 0;
};

} // namespace soak
