/*
 * Runs a call-recording silent device and an SDL device over WAV files generated in a temporary
 * resource root. A test makes a ResourceStore on that root, builds a device on the store, loads
 * clips through the device and plays them there, since the SDL device refuses a clip loaded by
 * another. The SDL tests pause before counting channels, so playback cannot move on between the
 * calls and the checks. SDL_AUDIODRIVER is shared by the whole process and has to be set before a
 * device is constructed.
 */
#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A plain 16-bit mono WAV, written the long way so the test does not lean on
// the code it checks.
void WriteTone(const std::filesystem::path& file, double seconds, double frequency)
{
    constexpr int rate = 22050;
    // The product is cut to whole frames: 20 s at 22050 per second gives 441000.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    // WAV stores numbers with the low byte first, and shifting gives that order on any host: 22050
    // is 0x5622 and goes out as 22 56.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 bytes of headers plus two bytes per frame,
    // so 882036 for a 20 s tone.
    put(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    // The format chunk has 16 bytes: PCM, one channel, frames per second, bytes per second, bytes
    // per frame and bits per sample. The rates and sizes must agree with the two-byte samples
    // written below.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // At 0.3 of full scale the peak is about 9830, well inside 16 bits. The casts below keep
        // the two's complement bits of negative samples, so -1 is written as ff ff.
        const double v = 0.3 * std::sin(2.0 * 3.14159265358979 * frequency * i / rate);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))), 2);
    }
}

// A resource root with two long tones and a file that only claims to be a sound.
class AudioRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, so tests of this fixture running at the same
        // time in separate processes do not delete each other's files.
        root = std::filesystem::temp_directory_path() /
               ("dg-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(root / "Music");
        WriteTone(root / "Music" / "Low.wav", 20.0, 220.0);
        WriteTone(root / "Music" / "High.wav", 20.0, 880.0);
        WriteTone(root / "Music" / "Beep.wav", 0.5, 440.0);
        std::ofstream(root / "Music" / "Broken.wav") << "not a sound at all";
        // Needs no sound hardware. It is set before the test body runs, because that is where the
        // devices are constructed.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        // Some tests put an unknown driver name in the variable; this keeps it from reaching the
        // next test, even when an assertion ended the body early.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
};

// Catches ResourceError only, so another exception type still fails the test. The text for success
// holds no quoted path, so a load that wrongly succeeds fails the search for the path as well.
std::string ErrorOf(AudioDevice& device, const std::string& path)
{
    try {
        device.LoadClip(path);
    } catch (const ResourceError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST_F(AudioRoot, SilentDeviceRecordsWhatItIsAsked)
{
    ResourceStore store(root);
    SilentAudioDevice device(store);
    const AudioClip& low = device.LoadClip("Music/Low");
    const AudioClip& high = device.LoadClip("Music/High");
    // The second load hands back the same object: two requests are counted but the file is read
    // once.
    EXPECT_EQ(&device.LoadClip("Music/Low"), &low);
    EXPECT_EQ(device.LoadRequests("Music/Low"), 2);
    EXPECT_EQ(device.FileReads("Music/Low"), 1);
    EXPECT_NEAR(low.Seconds(), 20.0f, 0.01f);
    EXPECT_EQ(low.Path(), "Music/Low");

    device.PlayLoop(low);
    device.PlayOnce(high, 0.5f);
    device.PlayOnce(high, 2.0f);
    EXPECT_EQ(device.CurrentLoop(), &low);
    device.PlayLoop(high);
    EXPECT_EQ(device.CurrentLoop(), &high);
    device.StopAll();
    EXPECT_EQ(device.CurrentLoop(), nullptr);

    // The counts go by path and outlast StopAll; a path that was never loaded gives 0 rather than
    // an error.
    EXPECT_EQ(device.OnceCount("Music/High"), 2);
    EXPECT_EQ(device.LoopCount("Music/Low"), 1);
    EXPECT_EQ(device.LoopCount("Music/High"), 1);
    EXPECT_EQ(device.OnceCount("Music/Never"), 0);
    EXPECT_EQ(device.StopAllCount(), 1);

    using K = SilentAudioDevice::CallKind;
    const auto history = device.History();
    // Five play and stop calls were made, and loading does not count among them. The assertion
    // stops the test here if the size is wrong, before the indexing below could run past the end.
    ASSERT_EQ(history.size(), 5u);
    EXPECT_EQ(history[0].kind, K::PlayLoop);
    EXPECT_EQ(history[1].clip, &high);
    EXPECT_FLOAT_EQ(history[1].volume, 0.5f);
    EXPECT_FLOAT_EQ(history[2].volume, 1.0f) << "volumes are clamped to 0..1";
    EXPECT_EQ(history[3].kind, K::PlayLoop);
    EXPECT_EQ(history[4].kind, K::StopAll);
}

TEST_F(AudioRoot, SilentDeviceHistoryKeepsTheLatestCalls)
{
    ResourceStore store(root);
    SilentAudioDevice device(store);
    const AudioClip& low = device.LoadClip("Music/Low");
    // Together with StopLoop this makes eleven calls more than the history holds, so the oldest
    // eleven drop out. OnceCount is kept apart from the history and still reports every PlayOnce.
    for (std::size_t i = 0; i < SilentAudioDevice::historySize + 10; ++i) device.PlayOnce(low);
    device.StopLoop();
    const auto history = device.History();
    ASSERT_EQ(history.size(), SilentAudioDevice::historySize);
    EXPECT_EQ(history.back().kind, SilentAudioDevice::CallKind::StopLoop);
    EXPECT_EQ(device.OnceCount("Music/Low"), static_cast<int>(SilentAudioDevice::historySize) + 10);
}

// Both devices refuse bad clips the same way, naming the resource path.
TEST_F(AudioRoot, BadClipsAreErrorsNamingThePath)
{
    ResourceStore store(root);
    SilentAudioDevice silent(store);
    SdlAudioDevice sdl(store);
    ASSERT_TRUE(sdl.IsOpen());
    // The casts give both pointers the base type, which the braced list needs to deduce a single
    // element type.
    for (AudioDevice* device : {static_cast<AudioDevice*>(&silent), static_cast<AudioDevice*>(&sdl)}) {
        // The search includes the quotation marks, so the message has to quote exactly this path.
        EXPECT_NE(ErrorOf(*device, "Music/Missing").find("\"Music/Missing\""), std::string::npos)
            << ErrorOf(*device, "Music/Missing");
        EXPECT_NE(ErrorOf(*device, "Music/Broken").find("\"Music/Broken\""), std::string::npos)
            << ErrorOf(*device, "Music/Broken");
        EXPECT_THROW(device->LoadClip("../outside"), ResourceError);
        EXPECT_THROW(device->LoadClip(""), ResourceError);
        // Failed loads must leave no entry behind.
        EXPECT_EQ(device->LoadedClipCount(), 0u);
    }
    // This clip is valid but belongs to the other device. Playing it here is a caller's mistake,
    // hence logic_error and not ResourceError.
    const AudioClip& fromSilent = silent.LoadClip("Music/Low");
    EXPECT_THROW(sdl.PlayOnce(fromSilent), std::logic_error);
    EXPECT_THROW(sdl.PlayLoop(fromSilent), std::logic_error);
}

TEST_F(AudioRoot, SdlDeviceOverlapsOneShotsUnderOneLoop)
{
    ResourceStore store(root);
    SdlAudioDevice device(store);
    ASSERT_TRUE(device.IsOpen());
    EXPECT_EQ(device.DriverName(), "dummy");
    // Only one SDL device may exist at a time. The refused second one must leave the first
    // working, as the rest of the test shows.
    EXPECT_THROW(SdlAudioDevice second(store), std::logic_error);

    const AudioClip& low = device.LoadClip("Music/Low");
    const AudioClip& high = device.LoadClip("Music/High");
    EXPECT_NEAR(low.Seconds(), 20.0f, 0.01f);
    // Every call below is followed by a pause, which holds the channels
    // where they are; the clips last 20 s, far longer than the gap.
    device.PlayLoop(low);
    device.PlayOnce(high);
    device.PlayOnce(high, 0.3f);
    device.PlayOnce(low);
    device.SetPaused(true);
    EXPECT_TRUE(device.LoopPlaying());
    EXPECT_EQ(device.PlayingChannels(), 4);

    device.SetPaused(false);
    device.PlayLoop(high);
    device.SetPaused(true);
    EXPECT_EQ(device.PlayingChannels(), 4) << "a new loop replaces the old one";

    device.SetPaused(false);
    const int channels = device.Def().channels;
    // Channel 0 is the loop's and channel 1 the music's.
    const int oneShots = channels - 2;
    // Starts the count afresh, then fills every channel before asking for five more. With 16
    // channels, for example, 14 one-shots of the low tone fit beside the loop and the music. The
    // five high ones then replace five of them, leaving high on 5 + 1 = 6 and low on 14 - 5 + 1 =
    // 10.
    device.StopAll();
    device.PlayLoop(low);
    device.PlayMusic(high);
    for (int i = 0; i < oneShots; ++i) device.PlayOnce(low);
    for (int i = 0; i < 5; ++i) device.PlayOnce(high);
    device.SetPaused(true);
    EXPECT_EQ(device.PlayingChannels(), channels);
    EXPECT_EQ(device.ChannelsPlaying(high), 5 + 1) << "the oldest one-shots make way, the music stays";
    EXPECT_EQ(device.ChannelsPlaying(low), oneShots - 5 + 1);
    EXPECT_TRUE(device.LoopPlaying()) << "the loop never makes way";
    EXPECT_TRUE(device.MusicPlaying()) << "nor does the music";

    // Muting must not stop anything: the count after StopLoop is still just one lower than before.
    device.SetMuted(true);
    EXPECT_TRUE(device.Muted());
    device.SetMuted(false);
    device.StopLoop();
    EXPECT_FALSE(device.LoopPlaying());
    EXPECT_EQ(device.PlayingChannels(), channels - 1);
    device.StopAll();
    EXPECT_EQ(device.PlayingChannels(), 1) << "everything but the music stops";
    device.StopMusic();
    EXPECT_EQ(device.PlayingChannels(), 0);
}

TEST_F(AudioRoot, SdlDeviceSwitchesEffectsAndMusicApart)
{
    ResourceStore store(root);
    SdlAudioDevice device(store);
    ASSERT_TRUE(device.IsOpen());
    const AudioClip& low = device.LoadClip("Music/Low");
    const AudioClip& high = device.LoadClip("Music/High");
    device.PlayMusic(low);
    device.PlayLoop(high);

    // The high tone is already looping, so the count of 1 below is the loop alone, and the
    // one-shot asked for next is dropped.
    device.SetEffectsMuted(true);
    device.PlayOnce(high);
    device.SetPaused(true);
    EXPECT_EQ(device.ChannelsPlaying(high), 1) << "no one-shot while effects are off; the loop runs on unheard";
    EXPECT_TRUE(device.MusicPlaying());
    device.SetPaused(false);

    device.SetEffectsMuted(false);
    device.SetMusicMuted(true);
    device.PlayOnce(high);
    // Asking for the music that plays already keeps it where it is.
    device.PlayMusic(low);
    device.SetPaused(true);
    // The loop and the new one-shot make two. The one-shot dropped earlier is not made up for once
    // effects are back on.
    EXPECT_EQ(device.ChannelsPlaying(high), 2);
    EXPECT_TRUE(device.MusicPlaying()) << "music off runs on unheard";
    EXPECT_TRUE(device.MusicMuted());
    EXPECT_FALSE(device.EffectsMuted());
}

// A long clip and a short one play as the one piece of music alike:
// switched, paused and muted the same way.
TEST_F(AudioRoot, SdlDevicePlaysLongAndShortClipsAsMusicAlike)
{
    ResourceStore store(root);
    SdlAudioDevice device(store);
    ASSERT_TRUE(device.IsOpen());
    const AudioClip& longClip = device.LoadClip("Music/Low");
    const AudioClip& shortClip = device.LoadClip("Music/Beep");
    EXPECT_NEAR(shortClip.Seconds(), 0.5f, 0.01f);
    // Tries the switch in both directions, long to short and then short to long. StopMusic at the
    // end of a pass leaves the device empty for the next.
    for (const AudioClip* first : {&longClip, &shortClip}) {
        const AudioClip& second = first == &longClip ? shortClip : longClip;
        device.PlayMusic(*first);
        // Pausing straight after the call matters most for the short clip, which lasts only half a
        // second.
        device.SetPaused(true);
        EXPECT_TRUE(device.MusicPlaying()) << first->Path();
        EXPECT_EQ(device.PlayingChannels(), 1) << first->Path();
        EXPECT_EQ(device.ChannelsPlaying(*first), 1) << first->Path();
        device.SetPaused(false);
        device.PlayMusic(second);
        device.SetPaused(true);
        EXPECT_EQ(device.PlayingChannels(), 1) << "one piece of music at a time, " << second.Path() << " after " << first->Path();
        EXPECT_EQ(device.ChannelsPlaying(*first), 0);
        EXPECT_EQ(device.ChannelsPlaying(second), 1);
        // Sets the overall mute and the music mute together; neither may end the music.
        device.SetMuted(true);
        device.SetMusicMuted(true);
        EXPECT_TRUE(device.MusicPlaying()) << "muted music runs on unheard";
        device.SetMuted(false);
        device.SetMusicMuted(false);
        device.SetPaused(false);
        device.StopAll();
        EXPECT_TRUE(device.MusicPlaying()) << "StopAll leaves the music";
        device.StopMusic();
        EXPECT_FALSE(device.MusicPlaying());
        EXPECT_EQ(device.PlayingChannels(), 0);
    }
}

TEST_F(AudioRoot, SdlDeviceFallsBackWhenTheDriverWillNotOpen)
{
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    ResourceStore store(root);
    // Has to exist before the device, because the fallback message is logged while the device is
    // being constructed.
    log::Capture capture;
    {
        // The inner scope destroys this device before the next is made, as two may not exist
        // together.
        SdlAudioDevice device(store);
        EXPECT_TRUE(device.IsOpen());
        EXPECT_EQ(device.DriverName(), "dummy");
        EXPECT_TRUE(capture.Contains("trying the \"dummy\" driver"));
    }
    // The fallback decided that one attempt only: the variable rules again.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioDevice again(store);
    EXPECT_EQ(again.DriverName(), "dummy");
}

TEST_F(AudioRoot, SdlDeviceWithoutAnyDriverStaysSilentButStillChecksClips)
{
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    ResourceStore store(root);
    log::Capture capture;
    SdlAudioDef def;
    // The fallback has to fail as well, otherwise the device would open on it as in the test
    // above.
    def.fallbackDriver = "nosuchdriver";
    SdlAudioDevice device(store, def);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.DriverName(), "");
    EXPECT_TRUE(capture.Contains("the game runs without sound"));

    // Clips are still read and decoded without an open driver, so the length is right and a broken
    // file is reported just as it would be with sound.
    const AudioClip& low = device.LoadClip("Music/Low");
    EXPECT_NEAR(low.Seconds(), 20.0f, 0.01f);
    EXPECT_THROW(device.LoadClip("Music/Broken"), ResourceError);
    // Play and stop calls are accepted without throwing and occupy no channel, so callers need not
    // ask first whether the device is open.
    device.PlayLoop(low);
    device.PlayOnce(low);
    EXPECT_EQ(device.PlayingChannels(), 0);
    EXPECT_FALSE(device.LoopPlaying());
    device.StopAll();
}
