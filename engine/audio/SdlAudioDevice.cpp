#include "engine/audio/SdlAudioDevice.h"

#include "engine/audio/WavData.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {
namespace {

constexpr int loopChannel = 0;
constexpr int musicChannel = 1;
constexpr int firstOneShotChannel = 2;
bool deviceAlive = false;

// A file longer than this is a piece of music: decoded whole at the
// output's rate it would hold 14 MB (a minute of music from a 0.9 MB file),
// so it is streamed from its file while it plays (SDL_mixer reads it on its
// audio thread). Every effect is far shorter.
constexpr std::uintmax_t kStreamedFromBytes = 256 * 1024;

// Without an open output the clip keeps no samples: it only proves the file
// is a sound and knows its length. A long clip keeps an open stream instead
// of samples, and gets samples only if it is ever played as an effect.
class SdlClip final : public AudioClip {
public:
    SdlClip(const AudioDevice& owner, std::string path, float seconds, Mix_Chunk* chunk, Mix_Music* stream = nullptr,
            std::filesystem::path file = {})
        : AudioClip(owner, std::move(path), seconds), chunk(chunk), stream(stream), file(std::move(file)) {}
    ~SdlClip() override
    {
        if (stream) Mix_FreeMusic(stream);
        if (chunk) Mix_FreeChunk(chunk);
    }
    // The samples, decoded now if the clip was streamed so far.
    Mix_Chunk* Samples() const
    {
        if (!chunk && stream) {
            chunk = Mix_LoadWAV(file.string().c_str());
            if (!chunk) log::Warn("SdlAudioDevice: sound clip \"{}\" cannot be decoded: {}", Path(), Mix_GetError());
        }
        return chunk;
    }
    mutable Mix_Chunk* chunk;
    Mix_Music* stream;
    std::filesystem::path file;
};

int MixVolume(float level, float volume)
{
    const float v = std::clamp(level, 0.0f, 1.0f) * std::clamp(volume, 0.0f, 1.0f);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

} // namespace

SdlAudioDevice::SdlAudioDevice(const ResourceStore& store, SdlAudioDef definition)
    : AudioDevice(store), def(std::move(definition))
{
    if (deviceAlive) throw std::logic_error("SdlAudioDevice::SdlAudioDevice(): another SdlAudioDevice is open");
    if (def.channels < 2) throw std::invalid_argument("SdlAudioDevice::SdlAudioDevice(): needs at least 3 channels");
    deviceAlive = true;

    std::string error;
    if (!TryOpen(error)) {
        log::Warn("SdlAudioDevice::SdlAudioDevice(): cannot open audio output ({}); trying the \"{}\" driver",
                  error, def.fallbackDriver);
        // The override beats an SDL_AUDIODRIVER variable that named the
        // driver which just failed; it is reset right after, so it only
        // decides this one attempt.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, def.fallbackDriver.c_str(), SDL_HINT_OVERRIDE);
        const bool opened = TryOpen(error);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!opened) {
            log::Error("SdlAudioDevice::SdlAudioDevice(): no audio output ({}); the game runs without sound",
                       error);
            return;
        }
    }
    open = true;
    Mix_AllocateChannels(def.channels);
    started.assign(static_cast<std::size_t>(def.channels), 0);
    int frequency = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    log::Info("SdlAudioDevice: {} Hz, {} output channels, {} mixing channels on the \"{}\" driver", frequency,
              outChannels, def.channels, DriverName());
}

SdlAudioDevice::~SdlAudioDevice()
{
    if (open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    music = nullptr;
    // Chunks go while the mixer they were made for still exists.
    ReleaseClips();
    if (open) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    deviceAlive = false;
}

bool SdlAudioDevice::TryOpen(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(def.frequency, AUDIO_S16SYS, 2, def.chunkSize) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

std::string SdlAudioDevice::DriverName() const
{
    if (!open) return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

int SdlAudioDevice::PlayingChannels() const { return open ? Mix_Playing(-1) + (Mix_PlayingMusic() ? 1 : 0) : 0; }

bool SdlAudioDevice::LoopPlaying() const { return open && Mix_Playing(loopChannel) != 0; }

bool SdlAudioDevice::MusicPlaying() const { return open && (Mix_Playing(musicChannel) != 0 || Mix_PlayingMusic() != 0); }

int SdlAudioDevice::ChannelsPlaying(const AudioClip& clip) const
{
    CheckOwner(clip, "SdlAudioDevice::ChannelsPlaying()");
    if (!open) return 0;
    const SdlClip& sdlClip = static_cast<const SdlClip&>(clip);
    int count = music == &clip && sdlClip.stream && Mix_PlayingMusic() ? 1 : 0;
    if (!sdlClip.chunk) return count;
    for (int c = 0; c < def.channels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == sdlClip.chunk) ++count;
    return count;
}

std::unique_ptr<AudioClip> SdlAudioDevice::Decode(const std::string& path, const std::filesystem::path& file)
{
    if (!open) {
        const WavData data = LoadWavFile(file, path);
        return std::make_unique<SdlClip>(*this, path, data.Seconds(), nullptr);
    }
    std::error_code sizeUnknown;
    if (std::filesystem::file_size(file, sizeUnknown) > kStreamedFromBytes && !sizeUnknown) {
        Mix_Music* stream = Mix_LoadMUS(file.string().c_str());
        if (!stream)
            throw ResourceError("SdlAudioDevice::LoadClip(): sound clip \"" + path + "\" (" + file.string() + "): " + Mix_GetError());
        const double seconds = Mix_MusicDuration(stream);
        return std::make_unique<SdlClip>(*this, path, static_cast<float>(std::max(0.0, seconds)), nullptr, stream, file);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk)
        throw ResourceError("SdlAudioDevice::LoadClip(): sound clip \"" + path + "\" (" + file.string() +
                            "): " + Mix_GetError());
    int frequency = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    const int frameBytes = SDL_AUDIO_BITSIZE(format) / 8 * outChannels;
    const float seconds = static_cast<float>(chunk->alen) / static_cast<float>(frameBytes * frequency);
    return std::make_unique<SdlClip>(*this, path, seconds, chunk);
}

void SdlAudioDevice::PlayOnce(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SdlAudioDevice::PlayOnce()");
    // A one-shot asked for while the app is in the background is dropped,
    // not saved up for the return.
    if (!open || paused || effectsMuted) return;
    Mix_Chunk* chunk = static_cast<const SdlClip&>(clip).Samples();
    if (!chunk) return;
    // A free channel, else the one-shot that started first. The volume is
    // set before the channel starts, so not one buffer plays at the level
    // of the sound before.
    int channel = -1;
    for (int c = firstOneShotChannel; c < def.channels; ++c) {
        if (!Mix_Playing(c)) {
            channel = c;
            break;
        }
        if (channel < 0 || started[static_cast<std::size_t>(c)] < started[static_cast<std::size_t>(channel)])
            channel = c;
    }
    Mix_HaltChannel(channel);
    started[static_cast<std::size_t>(channel)] = ++plays;
    Mix_Volume(channel, MixVolume(def.oneShotLevel, volume));
    if (Mix_PlayChannel(channel, chunk, 0) < 0)
        log::Warn("SdlAudioDevice::PlayOnce(): \"{}\": {}", clip.Path(), Mix_GetError());
}

void SdlAudioDevice::PlayLoop(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SdlAudioDevice::PlayLoop()");
    if (!open) return;
    Mix_HaltChannel(loopChannel);
    loopVolume = volume;
    Mix_Chunk* chunk = static_cast<const SdlClip&>(clip).Samples();
    if (!chunk) return;
    Mix_Volume(loopChannel, effectsMuted ? 0 : MixVolume(def.loopLevel, volume));
    if (Mix_PlayChannel(loopChannel, chunk, -1) < 0)
        log::Warn("SdlAudioDevice::PlayLoop(): \"{}\": {}", clip.Path(), Mix_GetError());
    else if (paused)
        Mix_Pause(loopChannel);
}

void SdlAudioDevice::StopLoop()
{
    if (open) Mix_HaltChannel(loopChannel);
}

void SdlAudioDevice::StopAll()
{
    if (!open) return;
    for (int c = 0; c < def.channels; ++c)
        if (c != musicChannel) Mix_HaltChannel(c);
}

void SdlAudioDevice::PlayMusic(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SdlAudioDevice::PlayMusic()");
    if (!open) return;
    if (music == &clip && MusicPlaying()) return;
    music = &clip;
    musicVolume = volume;
    Mix_HaltChannel(musicChannel);
    Mix_HaltMusic();
    const SdlClip& sdlClip = static_cast<const SdlClip&>(clip);
    SetMusicVolume();
    if (sdlClip.stream) {
        if (Mix_PlayMusic(sdlClip.stream, -1) < 0)
            log::Warn("SdlAudioDevice::PlayMusic(): \"{}\": {}", clip.Path(), Mix_GetError());
        else if (paused)
            Mix_PauseMusic();
        return;
    }
    if (Mix_PlayChannel(musicChannel, sdlClip.chunk, -1) < 0)
        log::Warn("SdlAudioDevice::PlayMusic(): \"{}\": {}", clip.Path(), Mix_GetError());
    else if (paused)
        Mix_Pause(musicChannel);
}

void SdlAudioDevice::SetMusicVolume()
{
    const int level = musicMuted ? 0 : MixVolume(def.musicLevel, musicVolume);
    Mix_Volume(musicChannel, level);
    // The master volume leaves streamed music alone: muting all is done here.
    Mix_VolumeMusic(muted ? 0 : level);
}

void SdlAudioDevice::StopMusic()
{
    music = nullptr;
    if (!open) return;
    Mix_HaltChannel(musicChannel);
    Mix_HaltMusic();
}

void SdlAudioDevice::SetEffectsMuted(bool value)
{
    effectsMuted = value;
    if (!open) return;
    Mix_Volume(loopChannel, effectsMuted ? 0 : MixVolume(def.loopLevel, loopVolume));
    // The one-shots sounding now are cut short: they are the sounds the
    // player just asked to stop hearing.
    if (effectsMuted)
        for (int c = firstOneShotChannel; c < def.channels; ++c) Mix_HaltChannel(c);
}

void SdlAudioDevice::SetMusicMuted(bool value)
{
    musicMuted = value;
    if (open) SetMusicVolume();
}

void SdlAudioDevice::SetMuted(bool value)
{
    muted = value;
    if (!open) return;
    Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
    SetMusicVolume();
}

void SdlAudioDevice::SetPaused(bool value)
{
    paused = value;
    if (!open) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

} // namespace engine
