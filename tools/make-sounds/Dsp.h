#pragma once
// The few building blocks the clips are made of: deterministic noise,
// filters, envelopes, additive tones and bells, and the finishing pass
// (fades, DC, level). Everything works on mono buffers of doubles at one
// sample rate; nothing here depends on the machine it runs on.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace makesounds {

constexpr int sampleRate = 22050;
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
// Partials above this are left out rather than folded back as aliases.
constexpr double topFrequency = 0.45 * sampleRate;

using Buffer = std::vector<double>;

Buffer Silence(double seconds);
// The sample index of a time, rounded.
int Index(double seconds);
double Time(int index);

// xorshift64*: the same sequence on every machine and standard library.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    // Uniform in [-1, 1).
    double Next();

private:
    std::uint64_t state;
};

// Random values at `rate` points per second, joined by cosine curves, so
// a wobble is smooth at any sample rate.
class SmoothNoise {
public:
    SmoothNoise(std::uint64_t seed, double rate) : noise(seed), rate(rate), a(noise.Next()), b(noise.Next()) {}
    // The value at time t; t must not go backwards.
    double At(double t);

private:
    Noise noise;
    double rate;
    double a, b;
    long segment = 0;
};

// Second-order filter with the usual cookbook coefficients; the setters
// may be called every sample for sweeps.
class Biquad {
public:
    void LowPass(double frequency, double q);
    void HighPass(double frequency, double q);
    // Unity gain at the centre.
    void BandPass(double frequency, double q);
    double Process(double x);

private:
    void Set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// 0 to 1 along a half cosine over `length` seconds: a start without a click.
double Rise(double t, double length);
// Attack (half cosine), decay towards `sustain`, hold, release (half
// cosine) ending at `length`.
double Adsr(double t, double length, double attack, double decay, double sustain, double release);
// A struck sound: a short rise, then exponential decay with time constant
// `decay` seconds.
double Strike(double t, double attack, double decay);

// The sum of sin(k * phase) * amplitude(k) over the harmonics k of a tone
// at `frequency` Hz that stay below topFrequency.
template <typename Amplitude>
double Harmonics(double phase, double frequency, Amplitude amplitude);

struct Partial {
    double ratio;
    double amplitude;
    // Scales the bell's decay time.
    double decay;
};
// A bell-like ping: each partial decays on its own.
void AddBell(Buffer& out, double start, double frequency, double amplitude, double decay,
             std::span<const Partial> partials);

double Peak(const Buffer& buffer);
double Rms(const Buffer& buffer);
// Scales to the given RMS (leaves silence alone).
void ToRms(Buffer& buffer, double rms);
// out += gain * in, from `start` seconds.
void Mix(Buffer& out, const Buffer& in, double gain, double start = 0.0);

// For one-shots: removes DC, fades in and out over the given seconds (the
// first and last samples become zero) and scales the peak to `peakDb` dBFS.
void FinishOneShot(Buffer& buffer, double fadeIn, double fadeOut, double peakDb);
// For loops, which must stay continuous across the wrap: level only.
void FinishLoop(Buffer& buffer, double peakDb);
std::vector<std::int16_t> ToPcm(const Buffer& buffer);

template <typename Amplitude>
double Harmonics(double phase, double frequency, Amplitude amplitude)
{
    double sum = 0.0;
    for (int k = 1; k * frequency < topFrequency; ++k) sum += amplitude(k) * std::sin(k * phase);
    return sum;
}

} // namespace makesounds
