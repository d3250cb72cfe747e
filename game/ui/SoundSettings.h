#pragma once
// The player's sound and music switches, a preference of this device kept
// beside the save (sound.json in the save folder), apart from the progress:
// the cloud copy never carries it, and it is written the moment a switch
// changes rather than at the next save. A World service.
//
// A missing file means both on. A file that cannot be read is logged and
// left as it is until the player next flips a switch.

#include <filesystem>

namespace game {

class SoundSettings {
public:
    static constexpr const char* kFileName = "sound.json";

    // An empty path keeps the switches in memory only (tests, and a game
    // whose save store came from elsewhere).
    explicit SoundSettings(std::filesystem::path file);

    bool SoundOn() const { return soundOn; }
    bool MusicOn() const { return musicOn; }
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);

private:
    void Read();
    void Write() const;

    std::filesystem::path file;
    bool soundOn = true;
    bool musicOn = true;
};

} // namespace game
