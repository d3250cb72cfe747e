#pragma once
// Sound through SDL2_mixer. Channel 0 carries the loop, channel 1 the music;
// the others carry one-shots. A machine without a sound card still starts: when the audio
// driver cannot be opened the device retries on the fallback driver, and if
// that fails too it reports it once and carries on silently (clips are
// still read and checked). One may be open at a time.

#include "engine/audio/AudioDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct SdlAudioDef {
    // The rate every clip of the game is made at. A clip is decoded whole
    // into the mixer's format, and SDL_mixer keeps the whole scratch buffer
    // of that conversion: at 44.1 kHz the garage's music took 14.7 MB, at
    // its own rate 1.8 MB (a stereo copy). SDL brings the mix to the
    // device's rate as it plays.
    int frequency = 22050;
    // Frames per mixing buffer: about 23 ms at 22.05 kHz.
    int chunkSize = 512;
    // Channel 0 is the loop's, channel 1 the music's; the rest are for one-shots.
    int channels = 16;
    // Levels at volume 1. Our clips peak at -3 dBFS, and the mixer only
    // adds, so these keep a loop plus two overlapping one-shots below full
    // scale (0.35 + 2 * 0.45 = 1.25 times 0.708 = 0.885). The music peaks at
    // -6 dBFS (0.5) and takes what is left: 0.22 * 0.5 = 0.11.
    float oneShotLevel = 0.45f;
    float loopLevel = 0.35f;
    float musicLevel = 0.22f;
    // Tried when the normal driver cannot be opened; "dummy" plays nothing
    // but runs in real time.
    std::string fallbackDriver = "dummy";
};

class SdlAudioDevice final : public AudioDevice {
public:
    explicit SdlAudioDevice(const ResourceStore& store, SdlAudioDef def = {});
    ~SdlAudioDevice() override;

    // False: no driver could be opened, and nothing is heard.
    bool IsOpen() const { return open; }
    // The SDL audio driver in use ("alsa", "dummy", ...); empty when closed.
    std::string DriverName() const;
    // Channels sounding now, the loop's included.
    int PlayingChannels() const;
    bool LoopPlaying() const;
    bool MusicPlaying() const;
    // Channels sounding this clip now.
    int ChannelsPlaying(const AudioClip& clip) const;
    const SdlAudioDef& Def() const { return def; }

    void PlayOnce(const AudioClip& clip, float volume = 1.0f) override;
    void PlayLoop(const AudioClip& clip, float volume = 1.0f) override;
    void StopLoop() override;
    void StopAll() override;
    void PlayMusic(const AudioClip& clip, float volume = 1.0f) override;
    void StopMusic() override;
    void SetMuted(bool value) override;
    bool Muted() const override { return muted; }
    void SetEffectsMuted(bool value) override;
    bool EffectsMuted() const override { return effectsMuted; }
    void SetMusicMuted(bool value) override;
    bool MusicMuted() const override { return musicMuted; }
    void SetPaused(bool value) override;
    bool Paused() const override { return paused; }

protected:
    std::unique_ptr<AudioClip> Decode(const std::string& path, const std::filesystem::path& file) override;

private:
    bool TryOpen(std::string& error);

    SdlAudioDef def;
    // When each channel last started, in plays: the mixer's own "oldest"
    // has millisecond resolution and, on a tie, picks the newest.
    std::vector<std::uint64_t> started;
    std::uint64_t plays = 0;
    // The volumes asked for, kept for switching a channel back on.
    float loopVolume = 1.0f;
    float musicVolume = 1.0f;
    const AudioClip* music = nullptr;
    bool open = false;
    bool muted = false;
    bool effectsMuted = false;
    bool musicMuted = false;
    bool paused = false;
};

} // namespace engine
