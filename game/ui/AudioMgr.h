#pragma once
// The game's sound player: one-shot effects that overlap each other, one
// looping sound and the music, clips named as the files under "Music/". It
// plays through the World's audio device and belongs to that World: created
// by the first Ins(), cleared when the World goes. The player's sound and
// music switches (SoundSettings) rule what is heard.

#include "engine/audio/AudioDevice.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace game {

class SoundSettings;

class AudioMgr {
public:
    static inline AudioMgr* ins = nullptr;
    // Throws when the current World has no audio device (the launcher
    // installs the SDL one, headless runs and tests the silent one).
    static AudioMgr& Ins();
    // The same, or null when the current World has no audio device: for
    // what only shows the sound's state (the switches on a screen).
    static AudioMgr* TryIns();

    // The switches, when given, are applied to the device at once.
    explicit AudioMgr(engine::AudioDevice& audioSource, SoundSettings* settings = nullptr);
    AudioMgr(const AudioMgr&) = delete;
    AudioMgr& operator=(const AudioMgr&) = delete;

    // Plays the clip once, over the other one-shots and the loop.
    void PlayOnce(std::string_view name);
    // Makes the clip the looping sound from its start, replacing the one
    // before; a name without a clip leaves no loop playing.
    void PlayLoop(std::string_view name);
    // Stops the player: its loop and the one-shots it is playing (the music
    // plays on).
    void Stop();
    // Makes the clip the music, looping; the music playing already plays on.
    void PlayMusic(std::string_view name);
    void StopMusic();
    // The clip name of the music asked for last; empty for none.
    const std::string& MusicName() const { return musicName; }

    // The player's switches: effects (and the engine loop), and music. Each
    // change is kept at once and survives a restart.
    bool SoundOn() const;
    bool MusicOn() const;
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);

    // The clip named `name`, loaded once; null when there is none, which is
    // remembered too, so a missing sound costs one lookup and one warning.
    const engine::AudioClip* GetClip(std::string_view name);

private:
    std::map<std::string, const engine::AudioClip*, std::less<>> clipList;
    std::string loadPath = "Music/";
    std::string musicName;
    engine::AudioDevice& audioSource;
    SoundSettings* settings;
};

} // namespace game
