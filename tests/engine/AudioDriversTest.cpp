/*
 * Checks the two decisions about leaving ALSA out of SDL's audio drivers: whether it could have
 * any output, judged from the card list text and a configuration flag, and which comma-separated
 * driver list to use in its place.
 */
#include "engine/platform/AudioDrivers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AudioDrivers, AlsaIsLeftOutOnlyWhereItCanHaveNoOutput)
{
    struct Case {
        const char* cards;
        bool config;
        bool mayHaveOutput;
    };
    // Either a listed card or a configuration is enough for true; false needs both to be absent.
    const Case cases[] = {
        {"", false, false},
        {"--- no soundcards ---\n", false, false},
        {" 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n                      HDA Intel PCH at 0xf7f10000 irq 32\n", false, true},
        // A configuration may route the default device to software.
        {"", true, true},
        {"--- no soundcards ---\n", true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::AlsaMayHaveOutput(c.cards, c.config), c.mayHaveOutput) << c.cards << " config " << c.config;
}

TEST(AudioDrivers, TheListKeepsSdlsOrderWithoutAlsaAndTheDriversOnlyTakenByName)
{
    // Of seven names, "alsa", "disk" and "dummy" drop out and the other four keep their order.
    EXPECT_EQ(engine::AudioDriversWithoutAlsa({"pulseaudio", "alsa", "sndio", "pipewire", "dsp", "disk", "dummy"}), "pulseaudio,sndio,pipewire,dsp");
    EXPECT_EQ(engine::AudioDriversWithoutAlsa({"aaudio", "openslES", "dummy"}), "") << "no ALSA to leave out: SDL's own choice stands";
    EXPECT_EQ(engine::AudioDriversWithoutAlsa({"alsa", "dummy"}), "") << "nothing else to try: the device's fallback decides";
}
