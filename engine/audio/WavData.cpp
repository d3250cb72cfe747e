/*
 * Loads a WAV through SDL and hands back its samples in one fixed format. Files already in native
 * 16-bit are copied straight out, and others pass through an SDL conversion that changes the
 * sample type but neither rate nor channel count. Each failure leaves as a ResourceError carrying
 * SDL's own text.
 */
#include "engine/audio/WavData.h"

#include "engine/resources/ResourceStore.h"

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>

namespace engine {

void UseExactWavLengths()
{
    // SDL's hints are a list that its audio thread reads too: a hint is
    // written only while it differs, so once set before the device opens,
    // every later load merely reads it.
    auto use = [](const char* name, const char* value) {
        // Null when the hint has not been set, which strcmp could not take.
        const char* now = SDL_GetHint(name);
        if (!now || std::strcmp(now, value) != 0) SDL_SetHint(name, value);
    };
    use(SDL_HINT_WAVE_TRUNCATION, "dropframe");
    use(SDL_HINT_WAVE_FACT_CHUNK, "truncate");
}

WavData LoadWavFile(const std::filesystem::path& file, std::string_view name)
{
    auto fail = [&](const std::string& why) {
        return ResourceError("LoadWavFile(): sound clip \"" + std::string(name) + "\" (" + file.string() + "): " + why);
    };
    SDL_AudioSpec audio{};
    Uint8* raw = nullptr;
    Uint32 length = 0;
    UseExactWavLengths();
    if (!SDL_LoadWAV(file.string().c_str(), &audio, &raw, &length)) throw fail(SDL_GetError());
    // Frees SDL's buffer on each way out, including the throws below.
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(raw, &SDL_FreeWAV);

    WavData out;
    out.sampleRate = audio.freq;
    out.channels = audio.channels;
    if (audio.format == AUDIO_S16SYS) {
        // The division drops an odd last byte, and the copy uses the rounded size.
        out.samples.resize(length / sizeof(std::int16_t));
        std::memcpy(out.samples.data(), raw, out.samples.size() * sizeof(std::int16_t));
        return out;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, audio.format, audio.channels, audio.freq, AUDIO_S16SYS, audio.channels, audio.freq) < 0)
        throw fail(SDL_GetError());
    // SDL converts in place, so the buffer needs room for the largest size reached on the way,
    // which len_mult gives.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(buffer.data(), raw, length);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) < 0) throw fail(SDL_GetError());
    // len_cvt is the size of the result, not of the buffer: 1000 bytes of 8-bit sound become 2000
    // bytes, or 1000 samples.
    out.samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(out.samples.data(), buffer.data(), out.samples.size() * sizeof(std::int16_t));
    return out;
}

} // namespace engine
