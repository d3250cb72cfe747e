#include "Music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace makesounds {
namespace {

// Music sits under the effects: its peak is lower than theirs.
constexpr double musicPeakDb = -6.0;

double Pitch(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A loop being written: a buffer of `bars` bars at `bpm` (four beats to the
// bar), with room behind it for the last notes' tails, folded on Finish.
class Track {
public:
    Track(double bpm, int bars) : beat(60.0 / bpm), length(4.0 * beat * bars), out(Silence(length + 2.0)) {}

    double Beat() const { return beat; }
    double Length() const { return length; }

    // A soft electric-piano tone: a sine with a touch of its octave and a
    // bell-like attack, decaying over `decay` seconds.
    void Keys(double start, double seconds, int midi, double gain, double decay)
    {
        const double f = Pitch(midi);
        for (int i = 0; i < Index(seconds + 0.25); ++i) {
            const double t = Time(i);
            const double env = Strike(t, 0.006, decay) * (t < seconds ? 1.0 : Rise(seconds + 0.25 - t, 0.25));
            const double ph = twoPi * f * t;
            At(start, i) += gain * env * (std::sin(ph) + 0.25 * std::sin(2 * ph) * std::exp(-t / 0.08) + 0.08 * std::sin(3 * ph));
        }
    }

    // A round bass: sine plus a little of its second harmonic, plucked.
    void Bass(double start, double seconds, int midi, double gain)
    {
        const double f = Pitch(midi);
        for (int i = 0; i < Index(seconds); ++i) {
            const double t = Time(i);
            const double env = Rise(t, 0.008) * Rise(seconds - t, 0.03) * (0.55 + 0.45 * std::exp(-t / 0.15));
            const double ph = twoPi * f * t;
            At(start, i) += gain * env * (std::sin(ph) + 0.3 * std::sin(2 * ph));
        }
    }

    // A bright pulse lead for the race, with a little vibrato.
    void Lead(double start, double seconds, int midi, double gain)
    {
        const double f = Pitch(midi);
        auto pulse = [](int k) { return std::abs(std::sin(pi * k * 0.3)) / k; };
        double phase = 0.0;
        for (int i = 0; i < Index(seconds); ++i) {
            const double t = Time(i);
            const double pitch = f * (1.0 + 0.006 * Rise(t - 0.1, 0.1) * std::sin(twoPi * 5.5 * t));
            phase += twoPi * pitch / sampleRate;
            const double env = Rise(t, 0.01) * Rise(seconds - t, 0.04) * (0.7 + 0.3 * std::exp(-t / 0.2));
            At(start, i) += gain * env * Harmonics(phase, pitch, pulse);
        }
    }

    void Kick(double start, double gain)
    {
        double phase = 0.0;
        for (int i = 0; i < Index(0.3); ++i) {
            const double t = Time(i);
            phase += twoPi * (48.0 + 110.0 * std::exp(-t / 0.03)) / sampleRate;
            At(start, i) += gain * Strike(t, 0.001, 0.09) * std::sin(phase);
        }
    }

    // Noise through a band pass: a closed hat (short) or a snare (longer,
    // lower, with a tone under it).
    void Hat(double start, double gain, std::uint64_t seed)
    {
        Noise noise(seed);
        Biquad band;
        band.HighPass(6500.0, 0.8);
        for (int i = 0; i < Index(0.06); ++i) At(start, i) += gain * Strike(Time(i), 0.0005, 0.015) * band.Process(noise.Next());
    }

    void Snare(double start, double gain, std::uint64_t seed)
    {
        Noise noise(seed);
        Biquad band;
        band.BandPass(2200.0, 0.7);
        for (int i = 0; i < Index(0.25); ++i) {
            const double t = Time(i);
            At(start, i) += gain * Strike(t, 0.001, 0.06) * (band.Process(noise.Next()) + 0.4 * std::sin(twoPi * 190.0 * t));
        }
    }

    Buffer Finish()
    {
        const int n = Index(length);
        Buffer loop(out.begin(), out.begin() + n);
        for (int i = n; i < static_cast<int>(out.size()); ++i) loop[static_cast<std::size_t>(i - n)] += out[static_cast<std::size_t>(i)];
        FinishLoop(loop, musicPeakDb);
        return loop;
    }

private:
    double& At(double start, int i)
    {
        const std::size_t j = static_cast<std::size_t>(Index(start) + i);
        return out[std::min(j, out.size() - 1)];
    }

    double beat;
    double length;
    Buffer out;
};

// Chords as MIDI notes, one a bar.
using Chord = std::array<int, 4>;

} // namespace

// 92 bpm, eight bars of Fmaj7 - Em7 - Dm7 - Cmaj7 twice, a lazy electric
// piano with a walking bass and brushed hats: music to tidy a garage by.
Buffer GarageMusic()
{
    Track track(92.0, 8);
    const double b = track.Beat();
    const std::array<Chord, 4> chords{{{53, 57, 60, 64}, {52, 55, 59, 62}, {50, 53, 57, 60}, {48, 52, 55, 59}}};
    const std::array<int, 4> roots{41, 40, 38, 36};
    for (int bar = 0; bar < 8; ++bar) {
        const double t0 = 4.0 * b * bar;
        const Chord& c = chords[static_cast<std::size_t>(bar % 4)];
        // The chord on one, again softly on the "and" of two.
        for (int note : c) track.Keys(t0, 1.5 * b, note, 0.16, 1.1);
        for (int note : c) track.Keys(t0 + 2.5 * b, 1.0 * b, note + 12 * (note < 55), 0.07, 0.6);
        // A little melody on top, different in the second half.
        const int top = c[3] + 12;
        const std::array<int, 4> tune = bar < 4 ? std::array<int, 4>{top, top - 3, top - 5, top - 3}
                                                : std::array<int, 4>{top - 5, top - 3, top, top + 2};
        for (int k = 0; k < 4; ++k) track.Keys(t0 + (0.5 + k) * b, 0.45 * b, tune[static_cast<std::size_t>(k)], 0.06, 0.4);
        const int root = roots[static_cast<std::size_t>(bar % 4)];
        const std::array<int, 4> walk{root, root + 7, root + 12, root + 7};
        for (int k = 0; k < 4; ++k) track.Bass(t0 + k * b, 0.9 * b, walk[static_cast<std::size_t>(k)], 0.32);
        for (int k = 0; k < 8; ++k) track.Hat(t0 + k * 0.5 * b, k % 2 ? 0.05 : 0.09, 100 + 8 * bar + k);
        track.Kick(t0, 0.35);
        track.Kick(t0 + 2 * b, 0.25);
    }
    return track.Finish();
}

// 140 bpm, eight bars in A minor (Am - F - C - G), four-on-the-floor with
// an off-beat bass and a pulse lead: the race's drive.
Buffer RaceMusic()
{
    Track track(140.0, 8);
    const double b = track.Beat();
    const std::array<int, 4> roots{45, 41, 48, 43};
    const std::array<Chord, 4> chords{{{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67}}};
    const std::array<std::array<int, 8>, 4> riffs{{{76, 0, 72, 74, 76, 0, 79, 76},
                                                   {77, 0, 76, 72, 69, 0, 72, 0},
                                                   {72, 74, 76, 0, 79, 0, 76, 74},
                                                   {74, 0, 71, 0, 67, 71, 74, 0}}};
    for (int bar = 0; bar < 8; ++bar) {
        const double t0 = 4.0 * b * bar;
        const auto i = static_cast<std::size_t>(bar % 4);
        for (int k = 0; k < 4; ++k) {
            track.Kick(t0 + k * b, 0.5);
            track.Bass(t0 + (k + 0.5) * b, 0.45 * b, roots[i], 0.3);
            track.Bass(t0 + (k + 0.75) * b, 0.22 * b, roots[i] + 12, 0.18);
        }
        for (int k = 0; k < 8; ++k) track.Hat(t0 + (k + 0.5) * 0.5 * b, 0.07, 300 + 8 * bar + k);
        track.Snare(t0 + b, 0.22, 500 + bar);
        track.Snare(t0 + 3 * b, 0.22, 600 + bar);
        // Stabs of the chord on the off-beats of two and four.
        for (int note : chords[i]) {
            track.Keys(t0 + 1.5 * b, 0.4 * b, note, 0.07, 0.25);
            track.Keys(t0 + 3.5 * b, 0.4 * b, note, 0.07, 0.25);
        }
        // The lead plays in the second half only, so the loop breathes.
        if (bar >= 4)
            for (int k = 0; k < 8; ++k)
                if (const int note = riffs[i][static_cast<std::size_t>(k)]) track.Lead(t0 + k * 0.5 * b, 0.45 * b, note, 0.07);
    }
    return track.Finish();
}

} // namespace makesounds
