/*
 * Drives the game's sound manager against a silent device and reads the results from the device's
 * counters and its current loop. The manager is reached through a static Ins(), which needs a
 * World with an audio device in place, so each test sets up the World first. Clip names are given
 * without their folder, and the device sees them under "Music/". Clips come from the game's real
 * resources.
 */
#include "game/ui/AudioMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using engine::SilentAudioDevice;
using game::AudioMgr;

namespace {

engine::WorldDef Def()
{
    engine::WorldDef def;
    def.resourceRoot = DG_RES_DIR;
    return def;
}

// A World over the game's resources with the silent device plugged in.
class AudioMgrTest : public ::testing::Test {
protected:
    AudioMgrTest()
        : world(Def()),
          device(static_cast<SilentAudioDevice&>(world.SetService<engine::AudioDevice>(
              std::make_unique<SilentAudioDevice>(world.Resources()))))
    {
    }

    // Must stay above the device, which is initialised from this World.
    engine::World world;
    SilentAudioDevice& device;
};

} // namespace

TEST(AudioMgrLife, BelongsToTheWorldAndNeedsItsDevice)
{
    {
        engine::World world(Def());
        try {
            AudioMgr::Ins();
            ADD_FAILURE() << "no error without an audio device";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("AudioMgr::Ins()"), std::string::npos) << e.what();
        }
        // The failed call leaves no half-made manager behind, so the next Ins() can succeed once a
        // device is set.
        EXPECT_EQ(AudioMgr::ins, nullptr);
        world.SetService<engine::AudioDevice>(std::make_unique<SilentAudioDevice>(world.Resources()));
        AudioMgr& first = AudioMgr::Ins();
        EXPECT_EQ(&AudioMgr::Ins(), &first);
        EXPECT_EQ(AudioMgr::ins, &first);
    }
    EXPECT_EQ(AudioMgr::ins, nullptr) << "cleared with its World";
}

TEST_F(AudioMgrTest, PlayingTwiceLoadsOnce)
{
    AudioMgr::Ins().PlayOnce("Merge");
    AudioMgr::Ins().PlayOnce("Merge");
    EXPECT_EQ(device.LoadRequests("Music/Merge"), 1);
    EXPECT_EQ(device.OnceCount("Music/Merge"), 2);
    EXPECT_EQ(AudioMgr::Ins().GetClip("Merge"), &device.LoadClip("Music/Merge"));
}

TEST_F(AudioMgrTest, ANewLoopReplacesTheOldWhileOneShotsPlayOn)
{
    AudioMgr& audio = AudioMgr::Ins();
    audio.PlayLoop("CarMove");
    audio.PlayOnce("Drift");
    audio.PlayLoop("Victory");
    audio.PlayOnce("Drift");
    EXPECT_EQ(device.CurrentLoop(), &device.LoadClip("Music/Victory"));
    EXPECT_EQ(device.OnceCount("Music/Drift"), 2);
    EXPECT_EQ(device.StopAllCount(), 0) << "switching loops leaves the one-shots alone";
    // Starting "Victory" replaces "CarMove" directly in the device, without any stop call; only
    // Stop() below counts as stopping everything.
    EXPECT_EQ(device.StopLoopCount(), 0);

    audio.Stop();
    EXPECT_EQ(device.CurrentLoop(), nullptr);
    EXPECT_EQ(device.StopAllCount(), 1);
}

TEST_F(AudioMgrTest, AMissingClipIsSilentLookedUpOnceAndSaidOnce)
{
    AudioMgr& audio = AudioMgr::Ins();
    engine::log::Capture capture;
    audio.PlayLoop("CarMove");
    for (const char* name : {"NoSuchClip", "../Cfg/car_attr"}) {
        EXPECT_NO_THROW(audio.PlayOnce(name));
        EXPECT_NO_THROW(audio.PlayOnce(name));
        EXPECT_EQ(audio.GetClip(name), nullptr);
        // Two plays and one GetClip make three uses of the name but one load request, so a failed
        // lookup is remembered too.
        EXPECT_EQ(device.LoadRequests(std::string("Music/") + name), 1) << name;
    }
    // One line for each of the two bad names, not one per use.
    EXPECT_EQ(capture.Lines().size(), 2u);
    EXPECT_TRUE(capture.Contains("\"Music/NoSuchClip\""));
    EXPECT_EQ(device.CurrentLoop(), &device.LoadClip("Music/CarMove")) << "failed one-shots leave the loop";

    // The player's clip becomes nothing: the old loop stops.
    audio.PlayLoop("NoSuchClip");
    EXPECT_EQ(device.CurrentLoop(), nullptr);
    // A missing loop clip stops the old loop alone, through the loop's own stop and not the one
    // for all sounds.
    EXPECT_EQ(device.StopLoopCount(), 1);
}

TEST_F(AudioMgrTest, EverySoundTheGamePlaysIsThere)
{
    AudioMgr& audio = AudioMgr::Ins();
    engine::log::Capture capture;
    for (const char* name : {"Start", "CarMove", "Drift", "Lose", "Victory", "BuyCar", "GetAward", "Merge", "levelUp"})
        EXPECT_NE(audio.GetClip(name), nullptr) << name;
    // A missing clip would log a line, as the test above shows, so an empty log confirms that all
    // nine were found.
    EXPECT_TRUE(capture.Lines().empty());
}
