/*
 * Decode turns a file into a Mix_Chunk held by a clip, and the play methods put that chunk on a
 * mixer channel at a level worked out by MixVolume. The constructor settles `open` for the
 * device's whole life; while it is false nothing is played and the queries report nothing playing,
 * yet the mute and pause flags are still stored. The effects, music and pause flags are read again
 * when a sound starts, so a sound begun while one is set obeys it. Shutdown has a fixed order:
 * channels halt, clips go, then the mixer closes.
 */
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
// Mixer channels and the master volume belong to the whole process, so a second device would halt
// and re-level the sounds of the first.
bool deviceAlive = false;

// Without an open output the clip keeps no samples: it only proves the file
// is a sound and knows its length.
class SdlClip final : public AudioClip {
public:
    SdlClip(const AudioDevice& owner, std::string path, float seconds, Mix_Chunk* chunk)
        : AudioClip(owner, std::move(path), seconds), chunk(chunk) {}
    ~SdlClip() override
    {
        // Null when the clip was made without an output. Otherwise the clip is the chunk's one
        // owner, and the mixer must still be open here.
        if (chunk) Mix_FreeChunk(chunk);
    }
    Mix_Chunk* chunk;
};

// Both factors are clamped before they are multiplied, so the result stays within 0 to
// MIX_MAX_VOLUME (128). A level of 0.45 at volume 1 gives 57.6, rounded to 58. A negative result
// would make Mix_Volume only query the channel instead of setting it.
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
    UseExactWavLengths();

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
    // Zero stands for a channel that has not carried a one-shot yet; PlayOnce numbers its starts
    // from 1.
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
    if (open) Mix_HaltChannel(-1);
    music = nullptr;
    // Chunks go while the mixer they were made for still exists.
    ReleaseClips();
    // There is something to undo only after a successful open, since a failed TryOpen has already
    // given its subsystem back.
    if (open) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    deviceAlive = false;
}

// Leaves nothing initialized on failure. SDL counts subsystem inits, so without the matching quit
// the second attempt would keep the driver of the first and the fallback hint would have no
// effect.
bool SdlAudioDevice::TryOpen(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(def.frequency, AUDIO_S16SYS, 2, def.chunkSize) != 0) {
        // The text is copied before the quit below, which may change SDL's error string.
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
    // SDL returns null when no driver is initialized, and a std::string must not be built from
    // null.
    return name ? name : "";
}

// Mix_Playing also counts paused channels, so this query and the two below do not drop to zero or
// false because of SetPaused.
int SdlAudioDevice::PlayingChannels() const { return open ? Mix_Playing(-1) : 0; }

bool SdlAudioDevice::LoopPlaying() const { return open && Mix_Playing(loopChannel) != 0; }

bool SdlAudioDevice::MusicPlaying() const { return open && Mix_Playing(musicChannel) != 0; }

int SdlAudioDevice::ChannelsPlaying(const AudioClip& clip) const
{
    CheckOwner(clip, "SdlAudioDevice::ChannelsPlaying()");
    if (!open) return 0;
    const Mix_Chunk* chunk = static_cast<const SdlClip&>(clip).chunk;
    int count = 0;
    // Both tests are needed: a channel can still refer to its last chunk after that sound has
    // ended. Clips are told apart by chunk address, so two overlapping one-shots of one clip count
    // as 2.
    for (int c = 0; c < def.channels; ++c)
        if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) ++count;
    return count;
}

std::unique_ptr<AudioClip> SdlAudioDevice::Decode(const std::string& path, const std::filesystem::path& file)
{
    if (!open) {
        // A broken file still throws here, so a machine without sound reports bad clips too.
        const WavData data = LoadWavFile(file, path);
        return std::make_unique<SdlClip>(*this, path, data.Seconds(), nullptr);
    }
    UseExactWavLengths();
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk)
        throw ResourceError("SdlAudioDevice::LoadClip(): sound clip \"" + path + "\" (" + file.string() +
                            "): " + Mix_GetError());
    int frequency = 0;
    Uint16 format = 0;
    int outChannels = 0;
    Mix_QuerySpec(&frequency, &format, &outChannels);
    // Mix_LoadWAV has converted the chunk to the output's format, so its length is measured by the
    // mixer's spec and not by the file's. With 16-bit stereo at 22050 Hz a frame is 4 bytes, and
    // 88200 bytes make one second.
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
    Mix_Chunk* chunk = static_cast<const SdlClip&>(clip).chunk;
    // A free channel, else the one-shot that started first. The volume is
    // set before the channel starts, so not one buffer plays at the level
    // of the sound before.
    int channel = -1;
    for (int c = firstOneShotChannel; c < def.channels; ++c) {
        if (!Mix_Playing(c)) {
            channel = c;
            break;
        }
        // The first busy channel becomes the candidate without a comparison, which keeps -1 from
        // being used as an index. If channels 2, 3 and 4 started as plays 7, 5 and 6 and no
        // channel is free, channel 3 is taken.
        if (channel < 0 || started[static_cast<std::size_t>(c)] < started[static_cast<std::size_t>(channel)])
            channel = c;
    }
    // Halting comes before the volume change, or the sound being replaced would jump to the new
    // level for a moment.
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
    // Kept unscaled and stored even while effects are muted, so SetEffectsMuted can work out the
    // right level later.
    loopVolume = volume;
    Mix_Volume(loopChannel, effectsMuted ? 0 : MixVolume(def.loopLevel, volume));
    // The -1 repeats the clip until the channel is halted. A newly started channel is not paused,
    // whatever SetPaused did before, so the loop has to be paused by hand below.
    if (Mix_PlayChannel(loopChannel, static_cast<const SdlClip&>(clip).chunk, -1) < 0)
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
    // Halting channel -1 would be shorter but would stop the music as well.
    for (int c = 0; c < def.channels; ++c)
        if (c != musicChannel) Mix_HaltChannel(c);
}

void SdlAudioDevice::PlayMusic(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SdlAudioDevice::PlayMusic()");
    if (!open) return;
    // Asking again for the music already playing lets it run on from where it is, and the new
    // volume is ignored. Once its channel has stopped, the same clip starts afresh.
    if (music == &clip && Mix_Playing(musicChannel)) return;
    music = &clip;
    musicVolume = volume;
    Mix_HaltChannel(musicChannel);
    Mix_Volume(musicChannel, musicMuted ? 0 : MixVolume(def.musicLevel, volume));
    if (Mix_PlayChannel(musicChannel, static_cast<const SdlClip&>(clip).chunk, -1) < 0)
        log::Warn("SdlAudioDevice::PlayMusic(): \"{}\": {}", clip.Path(), Mix_GetError());
    else if (paused)
        Mix_Pause(musicChannel);
}

void SdlAudioDevice::StopMusic()
{
    music = nullptr;
    if (open) Mix_HaltChannel(musicChannel);
}

void SdlAudioDevice::SetEffectsMuted(bool value)
{
    effectsMuted = value;
    if (!open) return;
    // The loop keeps running at volume 0, so unmuting brings it back in mid-course without a
    // restart.
    Mix_Volume(loopChannel, effectsMuted ? 0 : MixVolume(def.loopLevel, loopVolume));
    // The one-shots sounding now are cut short: they are the sounds the
    // player just asked to stop hearing.
    if (effectsMuted)
        for (int c = firstOneShotChannel; c < def.channels; ++c) Mix_HaltChannel(c);
}

void SdlAudioDevice::SetMusicMuted(bool value)
{
    musicMuted = value;
    // As with the loop, muted music runs on unheard and keeps its place.
    if (open) Mix_Volume(musicChannel, musicMuted ? 0 : MixVolume(def.musicLevel, musicVolume));
}

void SdlAudioDevice::SetMuted(bool value)
{
    muted = value;
    // The master volume leaves each channel's own volume alone, so this switch can be flipped
    // without disturbing the effects and music mutes.
    if (open) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void SdlAudioDevice::SetPaused(bool value)
{
    paused = value;
    if (!open) return;
    // This reaches only the channels in use at this moment; PlayLoop and PlayMusic pause what they
    // start later, and PlayOnce starts nothing.
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

} // namespace engine
