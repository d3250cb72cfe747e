#pragma once
// The device for headless runs and tests: it reads and checks clips like the
// real one but plays nothing, and it remembers what it was asked, so a test
// can say "Merge was played once" or "CarMove is the loop". Counting
// allocates nothing after a clip's first load.

#include "engine/audio/AudioDevice.h"

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SilentAudioDevice final : public AudioDevice {
public:
    enum class CallKind { PlayOnce, PlayLoop, StopLoop, StopAll, PlayMusic, StopMusic };
    struct Call {
        CallKind kind = CallKind::StopAll;
        // Null for the stops.
        const AudioClip* clip = nullptr;
        float volume = 0.0f;
    };
    // How many recent calls History() keeps.
    static constexpr std::size_t historySize = 64;

    explicit SilentAudioDevice(const ResourceStore& store) : AudioDevice(store) {}
    ~SilentAudioDevice() override;

    void PlayOnce(const AudioClip& clip, float volume = 1.0f) override;
    void PlayLoop(const AudioClip& clip, float volume = 1.0f) override;
    void StopLoop() override;
    void StopAll() override;
    void PlayMusic(const AudioClip& clip, float volume = 1.0f) override;
    void StopMusic() override;
    void SetMuted(bool value) override { muted = value; }
    bool Muted() const override { return muted; }
    void SetEffectsMuted(bool value) override { effectsMuted = value; }
    bool EffectsMuted() const override { return effectsMuted; }
    void SetMusicMuted(bool value) override { musicMuted = value; }
    bool MusicMuted() const override { return musicMuted; }
    void SetPaused(bool value) override { paused = value; }
    bool Paused() const override { return paused; }

    // LoadClip requests for a path, served or not.
    int LoadRequests(std::string_view path) const;
    // Times the file behind a path was actually read.
    int FileReads(std::string_view path) const;
    int OnceCount(std::string_view path) const;
    int LoopCount(std::string_view path) const;
    int StopLoopCount() const { return stopLoops; }
    int StopAllCount() const { return stopAlls; }
    // The looping clip now, or null.
    const AudioClip* CurrentLoop() const { return loop; }
    // The music now, or null.
    const AudioClip* CurrentMusic() const { return music; }
    // One-shots that would have been heard: played while effects were on.
    int HeardOnceCount(std::string_view path) const;
    // The most recent calls, oldest first (at most historySize).
    std::vector<Call> History() const;

protected:
    std::unique_ptr<AudioClip> Decode(const std::string& path, const std::filesystem::path& file) override;
    void OnLoadRequest(std::string_view path) override;

private:
    struct Counts {
        int requests = 0;
        int reads = 0;
        int once = 0;
        int loops = 0;
        int heard = 0;
    };
    const Counts* Find(std::string_view path) const;
    Counts& At(std::string_view path);
    void Record(CallKind kind, const AudioClip* clip, float volume);

    std::map<std::string, Counts, std::less<>> counts;
    std::array<Call, historySize> history{};
    std::size_t calls = 0;
    const AudioClip* loop = nullptr;
    const AudioClip* music = nullptr;
    int stopLoops = 0;
    int stopAlls = 0;
    bool muted = false;
    bool effectsMuted = false;
    bool musicMuted = false;
    bool paused = false;
};

} // namespace engine
