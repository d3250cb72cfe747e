#pragma once
// Which of SDL's audio drivers to let it try. Left to itself SDL tries ALSA
// even where the kernel has no sound card; the open then fails, and shutting
// the driver down again before the next try waits for ALSA's device-watching
// thread to wake, up to a tenth of a second spent at every start-up. Where
// ALSA can have no output, the drivers are named without it, in SDL's own
// order; anything that fails still ends on the audio device's fallback.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Whether ALSA may have an output: the kernel lists a sound card (the text of
// /proc/asound/cards; empty when the file is missing), or an ALSA
// configuration of the system or the user may define a software device.
bool AlsaMayHaveOutput(std::string_view procAsoundCards, bool haveAlsaConfig);

// SDL's drivers (compiled, in its order) as a comma-separated list for
// SDL_HINT_AUDIODRIVER, without "alsa" and without the drivers SDL only
// takes when named ("disk", which writes a file, and "dummy"). Empty when
// there is no "alsa" to leave out, or nothing else to try.
std::string AudioDriversWithoutAlsa(const std::vector<std::string>& compiled);

// Reads this machine's facts and, where ALSA can have no output, asks SDL
// for the other drivers (at normal priority: SDL_AUDIODRIVER in the
// environment still wins). Call before the audio subsystem starts.
void AvoidAlsaWithoutSoundCards();

} // namespace engine
