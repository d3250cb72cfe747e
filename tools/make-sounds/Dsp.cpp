/*
 * Generates noise, shapes it with filters and envelopes, adds decaying sine partials and sums
 * layers into buffers of doubles, which are then levelled and converted to 16-bit samples. Times
 * in seconds become sample positions through Index and Time, so layers placed by different helpers
 * line up. Noise, SmoothNoise and Biquad objects carry state from call to call and must be stepped
 * once per sample in order; the other helpers depend only on their arguments. Finishing comes
 * after all mixing, and ToPcm last.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace makesounds {

Buffer Silence(double seconds) { return Buffer(static_cast<std::size_t>(Index(seconds)), 0.0); }

int Index(double seconds) { return static_cast<int>(std::lround(seconds * sampleRate)); }

double Time(int index) { return static_cast<double>(index) / sampleRate; }

double Noise::Next()
{
    // The state must never be zero, as these shifts would keep it there; the constructor replaces
    // a zero seed.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const std::uint64_t bits = (state * 0x2545f4914f6cdd1dull) >> 11;
    // The 53 bits left by the shift fit a double exactly; dividing by 2^52 gives [0, 2), then 1 is
    // taken off.
    return static_cast<double>(bits) / static_cast<double>(1ull << 52) - 1.0;
}

double SmoothNoise::At(double t)
{
    const double position = t * rate;
    const long wanted = static_cast<long>(std::floor(position));
    // Draws one point per segment passed, discarding older ones, so time cannot run back. At rate
    // 9 and t = 0.5 the position is 4.5: four draws, then halfway between a and b.
    while (segment < wanted) {
        a = b;
        b = noise.Next();
        ++segment;
    }
    const double f = position - static_cast<double>(segment);
    const double w = 0.5 - 0.5 * std::cos(pi * f);
    return a + (b - a) * w;
}

void Biquad::Set(double nb0, double nb1, double nb2, double na0, double na1, double na2)
{
    // Dividing by a0 here spares Process the division. The sample history is left alone, so a
    // sweep carries on without restarting the filter.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

void Biquad::LowPass(double frequency, double q)
{
    // The cap keeps w at 0.9 pi or less, so alpha stays positive for positive frequency and q.
    const double w = twoPi * std::min(frequency, topFrequency) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::HighPass(double frequency, double q)
{
    const double w = twoPi * std::min(frequency, topFrequency) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::BandPass(double frequency, double q)
{
    const double w = twoPi * std::min(frequency, topFrequency) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    Set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double Biquad::Process(double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

double Rise(double t, double length)
{
    // Testing this first means a zero length never reaches the division below.
    if (t <= 0.0) return 0.0;
    if (t >= length) return 1.0;
    return 0.5 - 0.5 * std::cos(pi * t / length);
}

double Adsr(double t, double length, double attack, double decay, double sustain, double release)
{
    if (t < 0.0 || t > length) return 0.0;
    double level = t < attack ? Rise(t, attack) : sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    const double left = length - t;
    // Release multiplies the current level, so a note too short to finish its decay still ends
    // smoothly.
    if (left < release) level *= Rise(left, release);
    return level;
}

double Strike(double t, double attack, double decay)
{
    if (t < 0.0) return 0.0;
    return Rise(t, attack) * std::exp(-t / decay);
}

void AddBell(Buffer& out, double start, double frequency, double amplitude, double decay,
             std::span<const Partial> partials)
{
    const int first = Index(start);
    for (const Partial& p : partials) {
        const double f = frequency * p.ratio;
        // For E7 (2637.02 Hz), ratio 5.40 gives about 14240 Hz and is skipped, while 2.76 gives
        // about 7278 Hz and stays.
        if (f >= topFrequency) continue;
        const double tau = decay * p.decay;
        for (int i = std::max(first, 0); i < static_cast<int>(out.size()); ++i) {
            const double t = Time(i - first);
            const double env = Strike(t, 0.002, tau);
            // The envelope is also near zero during the attack, so the time test stops the loop
            // from quitting at once.
            if (t > 0.01 && env < 1e-5) break;
            out[static_cast<std::size_t>(i)] += amplitude * p.amplitude * env * std::sin(twoPi * f * t);
        }
    }
}

double Peak(const Buffer& buffer)
{
    double peak = 0.0;
    for (double x : buffer) peak = std::max(peak, std::abs(x));
    return peak;
}

double Rms(const Buffer& buffer)
{
    if (buffer.empty()) return 0.0;
    double sum = 0.0;
    for (double x : buffer) sum += x * x;
    return std::sqrt(sum / static_cast<double>(buffer.size()));
}

void ToRms(Buffer& buffer, double rms)
{
    const double now = Rms(buffer);
    if (now <= 0.0) return;
    for (double& x : buffer) x *= rms / now;
}

void Mix(Buffer& out, const Buffer& in, double gain, double start)
{
    const int first = Index(start);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const long j = first + static_cast<long>(i);
        // Whatever falls before or after the output is dropped; the buffer never grows.
        if (j >= 0 && j < static_cast<long>(out.size())) out[static_cast<std::size_t>(j)] += gain * in[i];
    }
}

namespace {

void ScalePeak(Buffer& buffer, double peakDb)
{
    const double peak = Peak(buffer);
    if (peak <= 0.0) return;
    // A peakDb of -3 targets a peak of about 0.708.
    const double gain = std::pow(10.0, peakDb / 20.0) / peak;
    for (double& x : buffer) x *= gain;
}

} // namespace

void FinishOneShot(Buffer& buffer, double fadeIn, double fadeOut, double peakDb)
{
    // One-pole high-pass at 20 Hz: noise layers and asymmetric waves leave
    // a little DC, which would end the clip off zero.
    const double r = std::exp(-twoPi * 20.0 / sampleRate);
    double prevIn = 0.0, prevOut = 0.0;
    for (double& x : buffer) {
        const double y = x - prevIn + r * prevOut;
        prevIn = x;
        prevOut = y;
        x = y;
    }
    const int n = static_cast<int>(buffer.size());
    for (int i = 0; i < n; ++i) {
        buffer[static_cast<std::size_t>(i)] *= Rise(Time(i), fadeIn) * Rise(Time(n - 1 - i), fadeOut);
    }
    // Scaling comes last because the filter and fades both change the peak.
    ScalePeak(buffer, peakDb);
}

void FinishLoop(Buffer& buffer, double peakDb) { ScalePeak(buffer, peakDb); }

std::vector<std::int16_t> ToPcm(const Buffer& buffer)
{
    std::vector<std::int16_t> pcm(buffer.size());
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // Clamping first keeps the cast in range; full scale is 32767 either way, so -32768 never
        // occurs.
        const double v = std::clamp(buffer[i], -1.0, 1.0) * 32767.0;
        pcm[i] = static_cast<std::int16_t>(std::lround(v));
    }
    return pcm;
}

} // namespace makesounds
