#pragma once
// A decoded sound, owned by the device that loaded it. Pointers and
// references to it stay valid for as long as that device lives.

#include <string>
#include <utility>

namespace engine {

class AudioDevice;

class AudioClip {
public:
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The resource path it was loaded from ("Music/Merge").
    const std::string& Path() const { return path; }
    // Length in seconds.
    float Seconds() const { return seconds; }
    const AudioDevice& Owner() const { return owner; }

protected:
    AudioClip(const AudioDevice& owner, std::string path, float seconds)
        : owner(owner), path(std::move(path)), seconds(seconds) {}

private:
    const AudioDevice& owner;
    std::string path;
    float seconds;
};

} // namespace engine
