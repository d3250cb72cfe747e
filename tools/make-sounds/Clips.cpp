#include "Clips.h"

#include "Dsp.h"
#include "Music.h"

#include <array>
#include <cmath>

namespace makesounds {
namespace {

// The loudest peak of any clip; the game's mixer levels assume it. Clips
// that are loud for their peak (sustained tones) sit lower, so that all of
// them come out about equally loud.
constexpr double peakDb = -3.0;

// Equal-tempered pitches used below, in Hz.
constexpr double G4 = 392.00, Fs4 = 369.99, F4 = 349.23, E4 = 329.63;
constexpr double B4 = 493.88, C5 = 523.25, D5 = 587.33, E5 = 659.26, G5 = 783.99;
constexpr double A5 = 880.00, B5 = 987.77, C6 = 1046.50, D6 = 1174.66, E6 = 1318.51, G6 = 1567.98;
constexpr double A6 = 1760.00, B6 = 1975.53, C7 = 2093.00, D7 = 2349.32, E7 = 2637.02, G7 = 3135.96;

// A small struck metal bar: bright, slightly inharmonic, the high partials
// dying first.
constexpr std::array<Partial, 4> chimePartials{{{1.0, 1.0, 1.0}, {2.0, 0.30, 0.6}, {2.76, 0.22, 0.45}, {5.40, 0.08, 0.25}}};
constexpr std::array<Partial, 3> glockPartials{{{1.0, 1.0, 1.0}, {2.76, 0.25, 0.5}, {5.40, 0.07, 0.3}}};

// Countdown beep, played on "3", "2", "1" and "Go!": a bright, short tone
// with a little pitch snap at the front so it cuts through the engine.
Buffer Start()
{
    Buffer out = Silence(0.42);
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = Time(i);
        const double f = A5 * (1.0 + 0.06 * std::exp(-t / 0.012));
        phase += twoPi * f / sampleRate;
        const double tone = std::sin(phase) + 0.38 * std::sin(2 * phase) + 0.16 * std::sin(3 * phase) +
                            0.07 * std::sin(4 * phase);
        const double env = t < 0.08 ? Rise(t, 0.004) : std::exp(-(t - 0.08) / 0.085);
        out[static_cast<std::size_t>(i)] = env * tone;
    }
    FinishOneShot(out, 0.002, 0.03, peakDb - 4.0);
    return out;
}

// Engine hum for the whole race. Every component repeats a whole number of
// times in the clip (75 Hz: 150 cycles; wobbles 3, 5 and 0.5 Hz) and every
// sine starts at phase 0, so the loop is seamless and starts at silence.
Buffer CarMove()
{
    constexpr double length = 2.0;
    constexpr double f0 = 75.0;
    constexpr int cycles = 150;
    const int n = Index(length);
    Buffer out(static_cast<std::size_t>(n), 0.0);

    // Combustion texture: band-limited noise made periodic by filtering the
    // block twice round and keeping the second pass.
    Noise noise(7);
    Buffer white(static_cast<std::size_t>(n));
    for (double& x : white) x = noise.Next();
    Buffer grit(static_cast<std::size_t>(n));
    Biquad band;
    band.BandPass(650.0, 0.8);
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) grit[static_cast<std::size_t>(i)] = band.Process(white[static_cast<std::size_t>(i)]);
    ToRms(grit, 1.0);

    // No two firing strokes are quite equal.
    std::array<double, cycles> strokeGain{};
    for (double& g : strokeGain) g = 1.0 + 0.12 * noise.Next();

    Buffer body(static_cast<std::size_t>(n)), rough(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = Time(i);
        // Slow pitch wobble: +-0.75 Hz at 3 Hz.
        const double phase = twoPi * f0 * t + 0.25 * std::sin(twoPi * 3.0 * t);
        // A sawtooth whose ramp crosses zero at phase 0, softened above ~1.2 kHz.
        const double saw = Harmonics(phase, f0, [&](int k) {
            const double sign = (k % 2 == 0) ? 1.0 : -1.0;
            const double roll = 1.0 / (1.0 + std::pow(k * f0 / 1200.0, 2.0));
            return sign * roll / static_cast<double>(k);
        });
        const double sub = std::sin(0.5 * phase);
        const double stroke = f0 * t;
        const int c = static_cast<int>(std::floor(stroke)) % cycles;
        const double w = 0.5 - 0.5 * std::cos(pi * (stroke - std::floor(stroke)));
        const double gain = strokeGain[static_cast<std::size_t>(c)] * (1 - w) +
                            strokeGain[static_cast<std::size_t>((c + 1) % cycles)] * w;
        const double am = 1.0 + 0.06 * std::sin(twoPi * 5.0 * t) + 0.04 * std::sin(twoPi * 0.5 * t);
        body[static_cast<std::size_t>(i)] = gain * am * (saw + 0.55 * sub);
        // A burst of grit at each firing, shaped to zero between them.
        const double burst = std::pow(0.5 - 0.5 * std::cos(phase), 4.0);
        rough[static_cast<std::size_t>(i)] = gain * burst * grit[static_cast<std::size_t>(i)];
    }
    ToRms(body, 1.0);
    ToRms(rough, 1.0);
    Mix(out, body, 1.0);
    Mix(out, rough, 0.22);
    FinishLoop(out, peakDb);
    return out;
}

// Tyre screech: a narrow, unstable squeal around 1.6 kHz (resonant noise
// plus a wavering tone that stutters like rubber slipping and gripping),
// over broad hiss and road rumble.
Buffer Drift()
{
    constexpr double length = 0.9;
    Buffer squeal = Silence(length), tone = Silence(length), hiss = Silence(length), rumble = Silence(length);
    Noise noise(11);
    SmoothNoise drift(12, 9.0), stutter(13, 45.0);
    Biquad narrow, broad, low;
    broad.BandPass(3300.0, 0.9);
    low.BandPass(380.0, 0.8);
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(squeal.size()); ++i) {
        const double t = Time(i);
        const double bend = (0.84 + 0.16 * (1.0 - std::exp(-t / 0.05))) * (1.0 - 0.07 * std::max(0.0, (t - 0.5) / 0.4));
        const double f = 1650.0 * bend * (1.0 + 0.03 * std::sin(twoPi * 6.5 * t) + 0.035 * drift.At(t));
        narrow.BandPass(f, 22.0);
        const double x = noise.Next();
        squeal[static_cast<std::size_t>(i)] = narrow.Process(x);
        phase += twoPi * f / sampleRate;
        tone[static_cast<std::size_t>(i)] = std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase);
        hiss[static_cast<std::size_t>(i)] = broad.Process(x);
        rumble[static_cast<std::size_t>(i)] = low.Process(noise.Next());
    }
    for (Buffer* b : {&squeal, &tone, &hiss, &rumble}) ToRms(*b, 1.0);
    Buffer out = Silence(length);
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = Time(i);
        const double grip = 0.72 + 0.28 * stutter.At(t);
        const double env = Adsr(t, length, 0.03, 0.15, 0.85, 0.32);
        const auto s = static_cast<std::size_t>(i);
        out[s] = env * (grip * (0.6 * squeal[s] + 0.45 * tone[s]) + 0.22 * hiss[s] + 0.2 * rumble[s]);
    }
    FinishOneShot(out, 0.004, 0.05, peakDb);
    return out;
}

// A brassy voice whose brightness follows `brightness(t)` (0..1): the
// ratio between neighbouring harmonics.
template <typename Pitch, typename Bright, typename Env>
void AddBrass(Buffer& out, double start, double length, Pitch pitch, Bright brightness, Env envelope, double gain)
{
    const int first = Index(start);
    double phase = 0.0;
    for (int i = 0; i < Index(length); ++i) {
        const int j = first + i;
        if (j < 0 || j >= static_cast<int>(out.size())) continue;
        const double t = Time(i);
        const double f = pitch(t);
        phase += twoPi * f / sampleRate;
        const double b = brightness(t);
        const double v = Harmonics(phase, f, [&](int k) { return std::pow(b, k - 1) / std::pow(static_cast<double>(k), 0.8); });
        out[static_cast<std::size_t>(j)] += gain * envelope(t) * v;
    }
}

// Sad descending "wah wah wah waaah": three muted-brass notes, then a long
// one that wavers and sags.
Buffer Lose()
{
    constexpr double length = 1.85;
    Buffer out = Silence(length);
    const std::array<double, 3> notes{G4, Fs4, F4};
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const double f = notes[n];
        AddBrass(
            out, 0.32 * static_cast<double>(n), 0.3, [f](double) { return f; },
            [](double t) { return 0.28 + 0.42 * (1.0 - std::exp(-t / 0.04)) * std::exp(-t / 0.3); },
            [](double t) { return Adsr(t, 0.3, 0.025, 0.1, 0.8, 0.06); }, 1.0);
    }
    constexpr double lastLength = 0.85;
    AddBrass(
        out, 0.96, lastLength,
        [](double t) {
            const double vibrato = 1.0 + 0.012 * Rise(t - 0.15, 0.15) * std::sin(twoPi * 5.0 * t);
            const double sag = 1.0 - 0.06 * std::max(0.0, (t - 0.45) / 0.4);
            return E4 * vibrato * sag;
        },
        [](double t) { return 0.25 + 0.35 * (0.5 - 0.5 * std::cos(twoPi * 2.2 * t)); },
        [](double t) { return Adsr(t, lastLength, 0.03, 0.15, 0.85, 0.35); }, 1.0);
    FinishOneShot(out, 0.003, 0.04, peakDb - 5.0);
    return out;
}

// Victory fanfare: a quick rising arpeggio into a held major chord with a
// gentle vibrato, a soft drum under the landing and a glint of bells.
Buffer Victory()
{
    constexpr double length = 1.7;
    Buffer out = Silence(length);
    const std::array<double, 4> run{G4, C5, E5, G5};
    auto brassBright = [](double t) { return 0.5 + 0.3 * std::exp(-t / 0.06); };
    for (std::size_t n = 0; n < run.size(); ++n) {
        const double f = run[n];
        AddBrass(
            out, 0.11 * static_cast<double>(n), 0.11, [f](double) { return f; }, brassBright,
            [](double t) { return Adsr(t, 0.11, 0.01, 0.05, 0.75, 0.03); }, 0.8);
    }
    constexpr double land = 0.44;
    constexpr double held = length - land;
    const std::array<std::pair<double, double>, 4> chord{{{C6, 0.75}, {G5, 0.45}, {E5, 0.45}, {C5, 0.5}}};
    for (const auto& [f, gain] : chord) {
        AddBrass(
            out, land, held,
            [f](double t) { return f * (1.0 + 0.006 * Rise(t - 0.25, 0.2) * std::sin(twoPi * 5.5 * t)); },
            brassBright, [](double t) { return Adsr(t, held, 0.012, 0.12, 0.7, 0.45); }, gain);
    }
    // A soft kettle-drum thump under the landing.
    double phase = 0.0;
    for (int i = Index(land); i < static_cast<int>(out.size()); ++i) {
        const double t = Time(i) - land;
        phase += twoPi * (60.0 + 60.0 * std::exp(-t / 0.05)) / sampleRate;
        out[static_cast<std::size_t>(i)] += 0.5 * Strike(t, 0.003, 0.14) * std::sin(phase);
    }
    const std::array<double, 3> glint{C7, E7, G7};
    for (std::size_t n = 0; n < glint.size(); ++n)
        AddBell(out, land + 0.04 * static_cast<double>(n), glint[n], 0.25, 0.35, glockPartials);
    FinishOneShot(out, 0.002, 0.05, peakDb);
    return out;
}

// Short filtered noise click with a body: the register's key and drawer.
void AddClack(Buffer& out, double start, double gain, std::uint64_t seed)
{
    Noise noise(seed);
    Biquad high, body;
    high.BandPass(2600.0, 1.4);
    body.BandPass(720.0, 2.0);
    for (int i = Index(start); i < static_cast<int>(out.size()); ++i) {
        const double t = Time(i) - start;
        if (t > 0.2) break;
        const double x = noise.Next();
        out[static_cast<std::size_t>(i)] +=
            gain * (Strike(t, 0.001, 0.018) * high.Process(x) * 1.6 + Strike(t, 0.001, 0.035) * body.Process(x) * 2.5);
    }
}

// "Ka-ching": the key's clack and the drawer, then two coin-bell rings.
Buffer BuyCar()
{
    constexpr double length = 0.85;
    Buffer out = Silence(length);
    AddClack(out, 0.0, 1.0, 21);
    AddClack(out, 0.055, 0.5, 22);
    AddBell(out, 0.085, B6, 0.55, 0.3, chimePartials);
    AddBell(out, 0.165, E7, 0.7, 0.32, chimePartials);
    FinishOneShot(out, 0.001, 0.06, peakDb - 2.0);
    return out;
}

// Reward: a quick run up a bright pentatonic scale, then a scatter of tiny
// sparkles dying away.
Buffer GetAward()
{
    constexpr double length = 1.1;
    Buffer out = Silence(length);
    const std::array<double, 8> run{C6, D6, E6, G6, A6, C7, D7, E7};
    for (std::size_t n = 0; n < run.size(); ++n) {
        const double gain = 0.55 + 0.45 * static_cast<double>(n) / (run.size() - 1);
        AddBell(out, 0.045 * static_cast<double>(n), run[n], gain, 0.28, glockPartials);
    }
    Noise noise(31);
    for (int n = 0; n < 12; ++n) {
        const double start = 0.32 + 0.05 * n + 0.02 * noise.Next();
        const double f = 4200.0 + 1600.0 * noise.Next();
        const double gain = 0.22 * (1.0 - n / 14.0);
        AddBell(out, start, f, gain, 0.07, glockPartials);
    }
    FinishOneShot(out, 0.001, 0.06, peakDb);
    return out;
}

// Merge: the two cars rush together (rising whoosh), pop, and a bright
// two-note chime for the new car.
Buffer Merge()
{
    constexpr double length = 0.65;
    Buffer whoosh = Silence(length);
    Noise noise(41);
    Biquad band;
    constexpr double rushEnd = 0.17;
    for (int i = 0; i < Index(0.21); ++i) {
        const double t = Time(i);
        band.BandPass(350.0 * std::pow(10.0, std::min(t, rushEnd) / rushEnd), 1.4);
        const double shape = t < 0.14 ? std::pow(Rise(t, 0.14), 2.0) : Rise(0.2 - t, 0.06);
        whoosh[static_cast<std::size_t>(i)] = shape * band.Process(noise.Next());
    }
    ToRms(whoosh, 1.0);
    Buffer out = Silence(length);
    Mix(out, whoosh, 0.45);
    constexpr double pop = 0.14;
    double phase = 0.0;
    for (int i = Index(pop); i < Index(pop + 0.15); ++i) {
        const double t = Time(i) - pop;
        phase += twoPi * (280.0 * std::pow(950.0 / 280.0, std::min(t, 0.035) / 0.035)) / sampleRate;
        out[static_cast<std::size_t>(i)] += 0.5 * Strike(t, 0.0015, 0.03) * std::sin(phase);
    }
    AddBell(out, pop + 0.02, G6, 0.5, 0.2, chimePartials);
    AddBell(out, pop + 0.05, D7, 0.45, 0.2, chimePartials);
    FinishOneShot(out, 0.002, 0.05, peakDb);
    return out;
}

// Level up: a fast chiptune arpeggio climbing two octaves, landing on a
// held, vibrating top note over its fifth, with a short echo for sparkle.
Buffer LevelUp()
{
    constexpr double length = 1.15;
    Buffer out = Silence(length);
    // A 25% pulse wave: odd and even harmonics, every fourth missing.
    auto pulse = [](int k) { return std::abs(std::sin(pi * k * 0.25)) / k; };
    auto addNote = [&](double start, double noteLength, double f, double gain, double decay, double vibrato) {
        double phase = 0.0;
        for (int i = 0; i < Index(noteLength); ++i) {
            const int j = Index(start) + i;
            if (j >= static_cast<int>(out.size())) break;
            const double t = Time(i);
            const double pitch = f * (1.0 + vibrato * Rise(t - 0.12, 0.1) * std::sin(twoPi * 6.0 * t));
            phase += twoPi * pitch / sampleRate;
            const double env = Strike(t, 0.003, decay) * Rise(noteLength - t, 0.02);
            out[static_cast<std::size_t>(j)] += gain * env * Harmonics(phase, pitch, pulse);
        }
    };
    const std::array<double, 6> run{G4, B4, D5, G5, B5, D6};
    for (std::size_t n = 0; n < run.size(); ++n) addNote(0.06 * static_cast<double>(n), 0.14, run[n], 0.8, 0.1, 0.0);
    constexpr double top = 0.36;
    addNote(top, 0.6, G6, 0.8, 0.3, 0.01);
    addNote(top, 0.6, D6, 0.45, 0.3, 0.01);
    const int delay = Index(0.085);
    for (int i = delay; i < static_cast<int>(out.size()); ++i)
        out[static_cast<std::size_t>(i)] += 0.3 * out[static_cast<std::size_t>(i - delay)];
    FinishOneShot(out, 0.002, 0.06, peakDb);
    return out;
}

// A button: a short, soft tick with a woody knock under it.
Buffer Click()
{
    Buffer out = Silence(0.07);
    Noise noise(61);
    Biquad band;
    band.BandPass(3200.0, 1.2);
    double phase = 0.0;
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const double t = Time(i);
        phase += twoPi * (900.0 + 500.0 * std::exp(-t / 0.004)) / sampleRate;
        out[static_cast<std::size_t>(i)] = Strike(t, 0.0008, 0.008) * band.Process(noise.Next()) +
                                           0.6 * Strike(t, 0.001, 0.012) * std::sin(phase);
    }
    FinishOneShot(out, 0.0005, 0.02, peakDb - 8.0);
    return out;
}

// Coins reaching the counter: two quick, bright pings a fifth apart.
Buffer Coin()
{
    Buffer out = Silence(0.45);
    AddBell(out, 0.0, B6, 0.6, 0.12, glockPartials);
    AddBell(out, 0.07, E7, 0.7, 0.18, glockPartials);
    FinishOneShot(out, 0.001, 0.05, peakDb - 6.0);
    return out;
}

} // namespace

// The long clips with little above a few kHz are stored as IMA ADPCM, at a
// quarter of the size (their SNR stays above 34 dB); the bright, short
// chimes keep 16-bit PCM, since ADPCM's step size lags their attacks and
// its noise would be heard (about 20 dB).
std::vector<Clip> MakeClips()
{
    return {
        {"Start", ToPcm(Start()), false},
        {"CarMove", ToPcm(CarMove()), true, WavCoding::ImaAdpcm},
        {"Drift", ToPcm(Drift()), false},
        {"Lose", ToPcm(Lose()), false, WavCoding::ImaAdpcm},
        {"Victory", ToPcm(Victory()), false},
        {"BuyCar", ToPcm(BuyCar()), false},
        {"GetAward", ToPcm(GetAward()), false},
        {"Merge", ToPcm(Merge()), false},
        {"levelUp", ToPcm(LevelUp()), false},
        {"Click", ToPcm(Click()), false},
        {"Coin", ToPcm(Coin()), false},
        {"MusicGarage", ToPcm(GarageMusic()), true, WavCoding::ImaAdpcm},
        {"MusicRace", ToPcm(RaceMusic()), true, WavCoding::ImaAdpcm},
    };
}

} // namespace makesounds
