// make-sounds DIR          writes the game's sound clips into DIR (res/Music)
// make-sounds --check DIR  verifies that DIR holds exactly what it would write
//
// The output depends on nothing but this program, so running it again
// reproduces the committed files.

#include "Clips.h"
#include "Dsp.h"
#include "ImaAdpcm.h"
#include "Wav.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int Write(const std::filesystem::path& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::size_t total = 0;
    for (const makesounds::Clip& clip : makesounds::MakeClips()) {
        const auto file = dir / (clip.name + ".wav");
        makesounds::WriteWav(file, makesounds::sampleRate, clip.samples, clip.coding);
        total += std::filesystem::file_size(file);
        std::string coding = "PCM";
        if (clip.coding == makesounds::WavCoding::ImaAdpcm) {
            const auto decoded = makesounds::ima::Decode(makesounds::ima::Encode(clip.samples), clip.samples.size());
            coding = "IMA ADPCM, SNR " + std::to_string(makesounds::ima::SnrDb(clip.samples, *decoded)).substr(0, 4) + " dB";
        }
        std::printf("%-11s %5.2f s  %s%s\n", clip.name.c_str(),
                    static_cast<double>(clip.samples.size()) / makesounds::sampleRate, coding.c_str(),
                    clip.loops ? " (loop)" : "");
    }
    std::printf("%zu bytes in %s\n", total, dir.string().c_str());
    return 0;
}

// PCM clips may differ by a couple of steps, so another compiler's or
// maths library's last-bit rounding does not count as a change. Such a
// step can steer an ADPCM encoder onto other codes, so an ADPCM clip
// matches when it is as faithful to what this program synthesises as a
// fresh encoding is: any change to a recipe that can be heard costs more
// SNR than the allowance.
int Check(const std::filesystem::path& dir)
{
    constexpr int tolerance = 2;
    constexpr double snrAllowanceDb = 0.1;
    int failures = 0;
    for (const makesounds::Clip& clip : makesounds::MakeClips()) {
        const auto file = dir / (clip.name + ".wav");
        const auto stored = makesounds::ReadWav(file);
        std::string problem;
        if (!stored) {
            problem = "missing or not a mono 16-bit PCM or IMA ADPCM WAV";
        } else if (stored->coding != clip.coding) {
            problem = clip.coding == makesounds::WavCoding::ImaAdpcm ? "PCM instead of IMA ADPCM" : "IMA ADPCM instead of PCM";
        } else if (stored->sampleRate != makesounds::sampleRate) {
            problem = "sample rate " + std::to_string(stored->sampleRate);
        } else if (stored->samples.size() != clip.samples.size()) {
            problem = std::to_string(stored->samples.size()) + " samples instead of " + std::to_string(clip.samples.size());
        } else if (clip.coding == makesounds::WavCoding::ImaAdpcm) {
            namespace ima = makesounds::ima;
            const double fresh = ima::SnrDb(clip.samples, *ima::Decode(ima::Encode(clip.samples), clip.samples.size()));
            const double kept = ima::SnrDb(clip.samples, stored->samples);
            if (kept < fresh - snrAllowanceDb)
                problem = "SNR " + std::to_string(kept) + " dB against the recipe, a fresh encoding has " + std::to_string(fresh);
        } else {
            for (std::size_t i = 0; i < clip.samples.size(); ++i) {
                if (std::abs(stored->samples[i] - clip.samples[i]) > tolerance) {
                    problem = "differs from sample " + std::to_string(i) + " on";
                    break;
                }
            }
        }
        if (!problem.empty()) {
            std::fprintf(stderr, "make-sounds: %s: %s; regenerate with make-sounds %s\n", file.string().c_str(),
                         problem.c_str(), dir.string().c_str());
            ++failures;
        }
    }
    if (failures == 0) std::printf("make-sounds: %s matches\n", dir.string().c_str());
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2 && std::string_view(argv[1]) != "--check" && std::string_view(argv[1]) != "--help")
            return Write(argv[1]);
        if (argc == 3 && std::string_view(argv[1]) == "--check") return Check(argv[2]);
        std::fprintf(stderr, "usage: make-sounds DIR | make-sounds --check DIR\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sounds: %s\n", e.what());
        return 1;
    }
}
