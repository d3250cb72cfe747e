/*
 * Turns sound names into clips and passes them to the World's audio device, keeping each lookup's
 * result in a map. Ins creates the player on first use and ties its life to the World; TryIns
 * gives null instead of throwing when there is no device. The switches are read from SoundSettings
 * when there is one, otherwise from the device's own mute flags.
 */
#include "game/ui/AudioMgr.h"

#include "game/ui/SoundSettings.h"

#include "engine/core/Log.h"
#include "engine/world/World.h"

#include <memory>
#include <stdexcept>

namespace game {

AudioMgr& AudioMgr::Ins()
{
    if (!ins) {
        engine::World& world = engine::World::Current();
        auto* device = world.FindService<engine::AudioDevice>();
        if (!device)
            throw std::logic_error("AudioMgr::Ins(): the World has no engine::AudioDevice service to play on");
        // The teardown callback below holds the owning pointer and ins merely observes, so the
        // player lives until the World is torn down.
        auto owned = std::make_shared<AudioMgr>(*device, world.FindService<SoundSettings>());
        ins = owned.get();
        // Runs before the World's services go, so the device outlives us.
        world.AtTeardown([owned]() mutable {
            // ins is cleared only while it still points at this player, so another one put there
            // since is left alone.
            if (ins == owned.get()) ins = nullptr;
            owned.reset();
        });
    }
    return *ins;
}

AudioMgr::AudioMgr(engine::AudioDevice& audioSource, SoundSettings* settings) : audioSource(audioSource), settings(settings)
{
    // Without settings, SoundOn and MusicOn read the device, so these two calls write back the
    // state it already had.
    audioSource.SetEffectsMuted(!SoundOn());
    audioSource.SetMusicMuted(!MusicOn());
}

AudioMgr* AudioMgr::TryIns()
{
    if (ins) return ins;
    const engine::World* world = engine::World::TryCurrent();
    if (!world || !world->FindService<engine::AudioDevice>()) return nullptr;
    return &Ins();
}

const engine::AudioClip* AudioMgr::GetClip(std::string_view name)
{
    if (auto it = clipList.find(name); it != clipList.end()) return it->second;
    const engine::AudioClip* clip = nullptr;
    try {
        clip = &audioSource.LoadClip(loadPath + std::string(name));
    } catch (const engine::ResourceError& e) {
        // A missing or broken sound must never stop the game: it stays
        // silent, said once here.
        engine::log::Warn("AudioMgr::GetClip(): {}", e.what());
    }
    clipList.emplace(std::string(name), clip);
    return clip;
}

void AudioMgr::PlayOnce(std::string_view name)
{
    if (const engine::AudioClip* clip = GetClip(name)) audioSource.PlayOnce(*clip);
}

void AudioMgr::PlayLoop(std::string_view name)
{
    if (const engine::AudioClip* clip = GetClip(name))
        audioSource.PlayLoop(*clip);
    else
        audioSource.StopLoop();
}

void AudioMgr::Stop() { audioSource.StopAll(); }

void AudioMgr::PlayMusic(std::string_view name)
{
    // Set before the lookup, so MusicName() gives the name asked for even when it has no clip and
    // the music stops.
    musicName = name;
    if (const engine::AudioClip* clip = GetClip(name))
        audioSource.PlayMusic(*clip);
    else
        audioSource.StopMusic();
}

void AudioMgr::StopMusic()
{
    musicName.clear();
    audioSource.StopMusic();
}

bool AudioMgr::SoundOn() const { return settings ? settings->SoundOn() : !audioSource.EffectsMuted(); }

bool AudioMgr::MusicOn() const { return settings ? settings->MusicOn() : !audioSource.MusicMuted(); }

void AudioMgr::SetSoundOn(bool on)
{
    // Both places are set: SoundOn reads the settings when there are any, while the device does
    // the muting.
    if (settings) settings->SetSoundOn(on);
    audioSource.SetEffectsMuted(!on);
}

void AudioMgr::SetMusicOn(bool on)
{
    if (settings) settings->SetMusicOn(on);
    audioSource.SetMusicMuted(!on);
}

} // namespace game
