/*
 * Steers SDL away from ALSA when the machine shows neither a sound card nor an ALSA configuration,
 * by hinting the other compiled drivers. It has to run before SDL's audio starts, since the hint
 * is read then. If ALSA may work, or no other driver is left, SDL's own choice stands.
 */
#include "engine/platform/AudioDrivers.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

bool AlsaMayHaveOutput(std::string_view procAsoundCards, bool haveAlsaConfig)
{
    // A configuration can route sound to something other than a local card, so it counts even with
    // no card listed.
    if (haveAlsaConfig) return true;
    if (procAsoundCards.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
    return procAsoundCards.find("no soundcards") == std::string_view::npos;
}

// From pulseaudio, alsa, disk, dummy this makes "pulseaudio"; without alsa in the input the result
// is empty.
std::string AudioDriversWithoutAlsa(const std::vector<std::string>& compiled)
{
    bool hasAlsa = false;
    std::string list;
    for (const std::string& name : compiled) {
        if (name == "alsa") {
            hasAlsa = true;
            continue;
        }
        // These two open successfully without playing anything audible.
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
    // The error_code overload does not throw; a path that cannot be checked counts as absent.
    std::error_code ignored;
    auto exists = [&](const std::filesystem::path& p) { return std::filesystem::exists(p, ignored); };
    bool config = exists("/etc/asound.conf") || std::getenv("ALSA_CONFIG_PATH") != nullptr;
    if (const char* home = std::getenv("HOME")) config = config || exists(std::filesystem::path(home) / ".asoundrc");
    // alsa-lib also reads the user's file from the XDG configuration folder.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) config = config || exists(std::filesystem::path(xdg) / "alsa" / "asoundrc");
    else if (home) config = config || exists(std::filesystem::path(home) / ".config" / "alsa" / "asoundrc");
    if (AlsaMayHaveOutput(cards, config)) return;

    std::vector<std::string> compiled;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (const char* name = SDL_GetAudioDriver(i)) compiled.emplace_back(name);
    const std::string list = AudioDriversWithoutAlsa(compiled);
    // Set at normal priority, so a driver named in SDL's environment variable still wins.
    if (!list.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, list.c_str());
}

} // namespace engine
