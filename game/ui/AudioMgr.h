#pragma once
// The game's sound player: one-shot effects that overlap each other and one
// looping sound, clips named as the files under "Music/". It plays through
// the World's audio device and belongs to that World: created by the first
// Ins(), cleared when the World goes.

#include "engine/audio/AudioDevice.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace game {

class AudioMgr {
public:
    static inline AudioMgr* ins = nullptr;
    // Throws when the current World has no audio device (the launcher
    // installs the SDL one, headless runs and tests the silent one).
    static AudioMgr& Ins();

    explicit AudioMgr(engine::AudioDevice& audioSource) : audioSource(audioSource) {}
    AudioMgr(const AudioMgr&) = delete;
    AudioMgr& operator=(const AudioMgr&) = delete;

    // Plays the clip once, over the other one-shots and the loop.
    void PlayOnce(std::string_view name);
    // Makes the clip the looping sound from its start, replacing the one
    // before; a name without a clip leaves no loop playing.
    void PlayLoop(std::string_view name);
    // Stops the player: its loop and the one-shots it is playing.
    void Stop();

    // The clip named `name`, loaded once; null when there is none, which is
    // remembered too, so a missing sound costs one lookup and one warning.
    const engine::AudioClip* GetClip(std::string_view name);

private:
    std::map<std::string, const engine::AudioClip*, std::less<>> clipList;
    std::string loadPath = "Music/";
    engine::AudioDevice& audioSource;
};

} // namespace game
