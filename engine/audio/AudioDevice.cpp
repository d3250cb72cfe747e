/*
 * Serves clips from a cache keyed by resource path, decoding each on its first request, and
 * rejects clips made by another device.
 */
#include "engine/audio/AudioDevice.h"

#include <stdexcept>

namespace engine {

AudioDevice::~AudioDevice() = default;

const AudioClip& AudioDevice::LoadClip(std::string_view path)
{
    OnLoadRequest(path);
    if (auto it = clips.find(path); it != clips.end()) return *it->second;
    const std::filesystem::path file = store.Resolve(path, ".wav");
    // With an error code, a failed file check counts as a missing file and ends in the
    // ResourceError below.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw ResourceError("AudioDevice::LoadClip(): no sound clip \"" + std::string(path) + "\" (" + file.string() + ")");
    std::string key(path);
    // If decoding throws, nothing is cached and the next request tries again.
    auto clip = Decode(key, file);
    return *clips.emplace(std::move(key), std::move(clip)).first->second;
}

void AudioDevice::CheckOwner(const AudioClip& clip, const char* function) const
{
    if (&clip.Owner() != this)
        throw std::logic_error(std::string(function) + ": clip \"" + clip.Path() + "\" belongs to another audio device");
}

} // namespace engine
