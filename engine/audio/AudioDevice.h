#pragma once
// The sound output the game plays through: clips by resource path, one-shot
// sounds that overlap each other, one looping sound on top of them (an
// engine, a hum) and one music loop under everything. Effects (one-shots and
// the loop) and music can each be switched off apart.
// SdlAudioDevice is the real one; SilentAudioDevice serves headless runs and
// tests. Main thread only.

#include "engine/audio/AudioClip.h"
#include "engine/resources/ResourceStore.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioDevice {
public:
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The clip at a resource path ("Music/Merge", a .wav file), read on the
    // first request and kept while the device lives. Throws ResourceError
    // naming the path when there is no such file or it is not a sound.
    const AudioClip& LoadClip(std::string_view path);
    std::size_t LoadedClipCount() const { return clips.size(); }

    // Plays the clip once from its start, over everything already sounding.
    // volume (0..1) scales the device's one-shot level; when every one-shot
    // channel is busy the oldest one-shot makes way.
    virtual void PlayOnce(const AudioClip& clip, float volume = 1.0f) = 0;
    // Makes the clip the looping sound and starts it from its beginning,
    // replacing the loop before (even when it is the same clip).
    virtual void PlayLoop(const AudioClip& clip, float volume = 1.0f) = 0;
    virtual void StopLoop() = 0;
    // Stops the loop and every one-shot; the music plays on.
    virtual void StopAll() = 0;
    // Makes the clip the music and starts it, looping; the clip that is the
    // music already plays on where it is, so a screen that asks for its
    // music again does not restart it.
    virtual void PlayMusic(const AudioClip& clip, float volume = 1.0f) = 0;
    virtual void StopMusic() = 0;
    // Muted, everything keeps running unheard, so unmuting mid-loop resumes it.
    virtual void SetMuted(bool muted) = 0;
    virtual bool Muted() const = 0;
    // Effects off: one-shots asked for are dropped and the loop runs on
    // unheard. Music off: the music runs on unheard, so switching it back on
    // resumes it rather than starting it over.
    virtual void SetEffectsMuted(bool muted) = 0;
    virtual bool EffectsMuted() const = 0;
    virtual void SetMusicMuted(bool muted) = 0;
    virtual bool MusicMuted() const = 0;
    // While the app is in the background: everything holds where it is.
    virtual void SetPaused(bool paused) = 0;
    virtual bool Paused() const = 0;

protected:
    explicit AudioDevice(const ResourceStore& store) : store(store) {}

    // Makes a clip from an existing file; throws ResourceError naming `path`
    // when the file is not a sound.
    virtual std::unique_ptr<AudioClip> Decode(const std::string& path, const std::filesystem::path& file) = 0;
    // Every LoadClip request, before it is served (new, cached or failing).
    virtual void OnLoadRequest(std::string_view /*path*/) {}
    // Frees every clip now; devices call it before closing their output.
    void ReleaseClips() { clips.clear(); }
    // Programmer misuse: a clip from another device.
    void CheckOwner(const AudioClip& clip, const char* function) const;

private:
    const ResourceStore& store;
    std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
};

} // namespace engine
