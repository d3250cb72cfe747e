#include "game/ui/SoundSettings.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace game {

SoundSettings::SoundSettings(std::filesystem::path path) : file(std::move(path))
{
    if (!file.empty()) Read();
}

void SoundSettings::Read()
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || json.is_discarded() || !json.is_object() || !json.value("sound", nlohmann::json()).is_boolean() ||
        !json.value("music", nlohmann::json()).is_boolean()) {
        engine::log::Warn("SoundSettings: {} is not {{\"sound\": true|false, \"music\": true|false}}; sound and music stay on",
                          file.string());
        return;
    }
    soundOn = json["sound"].get<bool>();
    musicOn = json["music"].get<bool>();
}

void SoundSettings::SetSoundOn(bool on)
{
    if (soundOn == on) return;
    soundOn = on;
    Write();
}

void SoundSettings::SetMusicOn(bool on)
{
    if (musicOn == on) return;
    musicOn = on;
    Write();
}

void SoundSettings::Write() const
{
    if (file.empty()) return;
    // A new file beside the old one, then renamed over it: a crash leaves
    // one or the other, never half of one. Not synced: a switch lost to a
    // power cut is flipped again in a second.
    const std::filesystem::path temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << nlohmann::json{{"sound", soundOn}, {"music", musicOn}}.dump() << '\n';
        if (!out) {
            engine::log::Warn("SoundSettings: cannot write {}; the switch holds for this run only", temp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    std::filesystem::rename(temp, file, ec);
    if (ec) engine::log::Warn("SoundSettings: cannot replace {} ({}); the switch holds for this run only", file.string(), ec.message());
}

} // namespace game
