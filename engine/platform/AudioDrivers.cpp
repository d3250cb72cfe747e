#include "engine/platform/AudioDrivers.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

bool AlsaMayHaveOutput(std::string_view procAsoundCards, bool haveAlsaConfig)
{
    if (haveAlsaConfig) return true;
    if (procAsoundCards.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
    return procAsoundCards.find("no soundcards") == std::string_view::npos;
}

std::string AudioDriversWithoutAlsa(const std::vector<std::string>& compiled)
{
    bool hasAlsa = false;
    std::string list;
    for (const std::string& name : compiled) {
        if (name == "alsa") {
            hasAlsa = true;
            continue;
        }
        if (name == "disk" || name == "dummy") continue;
        if (!list.empty()) list += ',';
        list += name;
    }
    return hasAlsa ? list : std::string();
}

void AvoidAlsaWithoutSoundCards()
{
    std::string cards;
    if (std::ifstream in("/proc/asound/cards"); in) {
        std::stringstream text;
        text << in.rdbuf();
        cards = text.str();
    }
    std::error_code ignored;
    bool config = std::filesystem::exists("/etc/asound.conf", ignored);
    if (const char* home = std::getenv("HOME")) config = config || std::filesystem::exists(std::filesystem::path(home) / ".asoundrc", ignored);
    if (std::getenv("ALSA_CONFIG_PATH")) config = true;
    if (AlsaMayHaveOutput(cards, config)) return;

    std::vector<std::string> compiled;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (const char* name = SDL_GetAudioDriver(i)) compiled.emplace_back(name);
    const std::string list = AudioDriversWithoutAlsa(compiled);
    if (!list.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, list.c_str());
}

} // namespace engine
