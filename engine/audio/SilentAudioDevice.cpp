/*
 * Stands in for a playing device by turning each request into bookkeeping. Per-path counters live
 * in a map reached through At when writing and Find when reading, the current loop and music are
 * plain pointers, and Record puts the calls in order into a ring that History unrolls. Mutes do
 * not keep a call from being counted or recorded; they only decide whether a one-shot also counts
 * as heard.
 */
#include "engine/audio/SilentAudioDevice.h"

#include "engine/audio/WavData.h"

#include <algorithm>

namespace engine {
namespace {

class SilentClip final : public AudioClip {
public:
    SilentClip(const AudioDevice& owner, std::string path, float seconds)
        : AudioClip(owner, std::move(path), seconds) {}
};

} // namespace

SilentAudioDevice::~SilentAudioDevice()
{
    // The pointers refer to clips that ReleaseClips is about to let go, so they are cleared first.
    loop = nullptr;
    music = nullptr;
    ReleaseClips();
}

std::unique_ptr<AudioClip> SilentAudioDevice::Decode(const std::string& path, const std::filesystem::path& file)
{
    const WavData data = LoadWavFile(file, path);
    // Counted after the load, so a file that makes LoadWavFile throw adds no read.
    ++At(path).reads;
    return std::make_unique<SilentClip>(*this, path, data.Seconds());
}

void SilentAudioDevice::OnLoadRequest(std::string_view path) { ++At(path).requests; }

void SilentAudioDevice::PlayOnce(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SilentAudioDevice::PlayOnce()");
    Counts& c = At(clip.Path());
    ++c.once;
    // Either mute is enough to make the one-shot unheard; the pause flag is not looked at.
    if (!effectsMuted && !muted) ++c.heard;
    Record(CallKind::PlayOnce, &clip, std::clamp(volume, 0.0f, 1.0f));
}

void SilentAudioDevice::PlayLoop(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SilentAudioDevice::PlayLoop()");
    ++At(clip.Path()).loops;
    loop = &clip;
    Record(CallKind::PlayLoop, &clip, std::clamp(volume, 0.0f, 1.0f));
}

void SilentAudioDevice::StopLoop()
{
    ++stopLoops;
    loop = nullptr;
    Record(CallKind::StopLoop, nullptr, 0.0f);
}

void SilentAudioDevice::StopAll()
{
    ++stopAlls;
    // The music pointer stays, because stopping all covers the loop and the one-shots but not the
    // music.
    loop = nullptr;
    Record(CallKind::StopAll, nullptr, 0.0f);
}

void SilentAudioDevice::PlayMusic(const AudioClip& clip, float volume)
{
    CheckOwner(clip, "SilentAudioDevice::PlayMusic()");
    // A repeat of the current music leaves no trace in the history. After StopMusic the same clip
    // is recorded again.
    if (music == &clip) return;
    music = &clip;
    Record(CallKind::PlayMusic, &clip, std::clamp(volume, 0.0f, 1.0f));
}

void SilentAudioDevice::StopMusic()
{
    music = nullptr;
    Record(CallKind::StopMusic, nullptr, 0.0f);
}

int SilentAudioDevice::HeardOnceCount(std::string_view path) const
{
    const Counts* c = Find(path);
    return c ? c->heard : 0;
}

int SilentAudioDevice::LoadRequests(std::string_view path) const
{
    const Counts* c = Find(path);
    return c ? c->requests : 0;
}

int SilentAudioDevice::FileReads(std::string_view path) const
{
    const Counts* c = Find(path);
    return c ? c->reads : 0;
}

int SilentAudioDevice::OnceCount(std::string_view path) const
{
    const Counts* c = Find(path);
    return c ? c->once : 0;
}

int SilentAudioDevice::LoopCount(std::string_view path) const
{
    const Counts* c = Find(path);
    return c ? c->loops : 0;
}

std::vector<SilentAudioDevice::Call> SilentAudioDevice::History() const
{
    // Until the ring is full, only the calls made so far are returned. After 70 calls, 64 are
    // kept: i runs from 6 to 69, reading slots 6 to 63 and then 0 to 5, which is oldest first.
    const std::size_t kept = std::min(calls, historySize);
    std::vector<Call> out;
    out.reserve(kept);
    for (std::size_t i = calls - kept; i < calls; ++i) out.push_back(history[i % historySize]);
    return out;
}

// Asking about an unknown path adds no entry; the counters above then report 0.
const SilentAudioDevice::Counts* SilentAudioDevice::Find(std::string_view path) const
{
    auto it = counts.find(path);
    return it == counts.end() ? nullptr : &it->second;
}

SilentAudioDevice::Counts& SilentAudioDevice::At(std::string_view path)
{
    auto it = counts.find(path);
    // The key string is built only for a path not seen before. References into a std::map stay
    // valid when others are added, so a caller may hold the result.
    if (it == counts.end()) it = counts.emplace(std::string(path), Counts{}).first;
    return it->second;
}

void SilentAudioDevice::Record(CallKind kind, const AudioClip* clip, float volume)
{
    // The 65th call lands in slot 0 and replaces the oldest. The clip pointer is stored as it is
    // and does not keep the clip alive.
    history[calls % historySize] = Call{kind, clip, volume};
    ++calls;
}

} // namespace engine
