/*
 * Tests ad loading, showing and event delivery against a simulated and a scripted network, then
 * the event type and the settings loader by themselves. In the simulated tests a load or a show
 * only queues its answer; stepping the world delivers it, and the recorded event strings are
 * compared in order. The scripted network is driven the same way through a queue the test drains
 * by hand. Settings tests write a temporary JSON file and supply environment values from a map.
 */
#include "engine/adnet/AdEvent.h"
#include "engine/adnet/AdSettings.h"
#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/adnet/SimulatedAdNetwork.h"
#include "engine/adnet/TestAdScreen.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60;

// A World with the UI system and a simulated network as its ad service.
// Every event an ad reports is written to `events` ("r:opening",
// "i:failedToLoad:NoFill", ...), and each handler checks that it runs on
// this thread inside a frame, never inside the call that caused it.
class SimulatedAds : public ::testing::Test {
protected:
    World world{WorldDef{DG_TEST_DATA_DIR, 0, nullptr}};
    UiSystem& ui = UiSystem::Install(world);
    // Borrowed: the world owns the network. Each Install points this at the newest one, so ads
    // made from an earlier network should be gone by then; the loops below keep their ads local to
    // one pass for that reason.
    SimulatedAdNetwork* net = nullptr;
    std::vector<std::string> events;
    // True only while world.Step runs. The handlers made by Note read it to catch an event
    // delivered straight from LoadAd, Show or a tap.
    bool inFrame = false;
    const std::thread::id mainThread = std::this_thread::get_id();

    SimulatedAdNetwork& Install(AdSettings settings = {})
    {
        auto owned = std::make_unique<SimulatedAdNetwork>(world, std::move(settings));
        // Taken before the move, after which owned is empty.
        net = owned.get();
        world.SetService<AdNetwork>(std::move(owned));
        return *net;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            inFrame = true;
            world.Step(kDt);
            inFrame = false;
        }
    }
    // Rounds, because the float division can land just under a whole number and a cast alone would
    // lose a frame: 5.5 s gives 330 frames.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kDt))); }

    std::function<void()> Note(std::string what)
    {
        return [this, what] {
            EXPECT_TRUE(inFrame) << what << " was delivered outside a frame";
            EXPECT_EQ(std::this_thread::get_id(), mainThread) << what;
            events.push_back(what);
        };
    }
    std::function<void(const AdError&)> NoteError(std::string what)
    {
        // The code is known only when the error arrives, so the text is put together then and
        // handed to a fresh Note handler that is called at once. This way errors pass the same
        // frame and thread checks, and a NoFill for "i:failedToLoad" is recorded as
        // "i:failedToLoad:NoFill".
        return [this, what](const AdError& e) { Note(what + ":" + std::string(AdErrorCodeName(e.code)))(); };
    }
    void Record(BannerView& b)
    {
        b.onAdLoaded.Subscribe(Note("b:loaded"));
        b.onAdFailedToLoad.Subscribe(NoteError("b:failedToLoad"));
        b.onAdOpening.Subscribe(Note("b:opening"));
        b.onAdClosed.Subscribe(Note("b:closed"));
        b.onAdLeavingApplication.Subscribe(Note("b:leftApplication"));
    }
    void Record(InterstitialAd& a)
    {
        a.onAdLoaded.Subscribe(Note("i:loaded"));
        a.onAdFailedToLoad.Subscribe(NoteError("i:failedToLoad"));
        a.onAdOpening.Subscribe(Note("i:opening"));
        a.onAdClosed.Subscribe(Note("i:closed"));
        a.onAdLeavingApplication.Subscribe(Note("i:leftApplication"));
    }
    void Record(RewardedAd& a)
    {
        a.onAdLoaded.Subscribe(Note("r:loaded"));
        a.onAdFailedToLoad.Subscribe(NoteError("r:failedToLoad"));
        a.onAdOpening.Subscribe(Note("r:opening"));
        a.onAdFailedToShow.Subscribe(NoteError("r:failedToShow"));
        // The reward type becomes part of the text, so a reward of coins reads "r:reward:coins".
        a.onUserEarnedReward.Subscribe([this](const AdReward& r) { Note("r:reward:" + r.type)(); });
        a.onAdClosed.Subscribe(Note("r:closed"));
    }

    static Vec2 Centre(Node& node)
    {
        Vec2 c[4];
        if (!node.GetComponent<RectTransform>()->GetScreenCorners(c)) ADD_FAILURE() << node.Name() << " is on no canvas";
        // Corners 0 and 2 lie on a diagonal, so their midpoint is the centre.
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // A finger on the node's centre, as a player taps it.
    void Tap(Node& node)
    {
        // Nodes made or changed since the last frame have no current rectangle yet, and the tap
        // position is computed from it. The tap itself happens between frames, so what it causes
        // is heard in the next Frames call.
        ui.Layout();
        const Vec2 at = Centre(node);
        ui.PointerDown(at);
        ui.PointerUp(at);
    }
    Node& AdChild(const char* name)
    {
        Node* ad = net->TestAdNode();
        Node* child = ad ? ad->FindDeep(name) : nullptr;
        // Throwing ends the test with the child's name, where a null result would crash at the
        // caller.
        if (!child) throw std::runtime_error(std::string("no test ad child ") + name);
        return *child;
    }
};

using Events = std::vector<std::string>;

TEST_F(SimulatedAds, LoadsAnswerAfterTheirLatencyInRealTime)
{
    struct Case {
        float loadSeconds;
        int framesStillLoading;
        int framesLoaded;
    };
    // At 60 frames a second, 0.5 s is 30 frames and 2 s is 120. Each case checks two frames before
    // and two after, which leaves room for rounding in the summed time steps. With no latency the
    // answer still needs one frame.
    for (const Case c : {Case{0, 0, 1}, Case{0.5f, 28, 32}, Case{2, 118, 122}}) {
        SCOPED_TRACE(c.loadSeconds);
        AdSettings s;
        s.loadSeconds = c.loadSeconds;
        Install(s);
        // A paused game still loads its ads.
        world.Time().SetTimeScale(0);
        events.clear();
        auto ad = net->CreateRewardedAd("unit");
        Record(*ad);
        ad->LoadAd({});
        EXPECT_TRUE(events.empty()) << "nothing is delivered from inside LoadAd";
        Frames(c.framesStillLoading);
        EXPECT_FALSE(ad->IsLoaded());
        // Steps only the remainder, so the total reaches framesLoaded: 28 frames and then 4 more
        // make 32.
        Frames(c.framesLoaded - c.framesStillLoading);
        EXPECT_TRUE(ad->IsLoaded());
        EXPECT_EQ(events, Events{"r:loaded"});
    }
}

TEST_F(SimulatedAds, FillRateScriptAndUnitIdDecideHowLoadsEnd)
{
    struct Case {
        const char* what;
        float fillRate;
        AdErrorCode failureCode;
        std::vector<SimulatedAdNetwork::LoadOutcome> script;
        std::string unitId;
        Events expected;
    };
    using O = SimulatedAdNetwork::LoadOutcome;
    // The script is used up before the fill rate counts. In the scripted case the first load
    // fails, the second fills, and the third finds no script left and is filled by the rate of 1.
    const Case cases[] = {
        {"always filled", 1, AdErrorCode::NoFill, {}, "unit", {"i:loaded", "i:loaded", "i:loaded"}},
        {"never filled, with the configured code", 0, AdErrorCode::NetworkError, {}, "unit",
         {"i:failedToLoad:NetworkError", "i:failedToLoad:NetworkError", "i:failedToLoad:NetworkError"}},
        {"scripted first, then the fill rate", 1, AdErrorCode::NoFill, {O::Fail(AdErrorCode::NoFill), O::Fill()}, "unit",
         {"i:failedToLoad:NoFill", "i:loaded", "i:loaded"}},
        {"no unit id", 1, AdErrorCode::NoFill, {}, "",
         {"i:failedToLoad:InvalidRequest", "i:failedToLoad:InvalidRequest", "i:failedToLoad:InvalidRequest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdSettings s;
        s.loadSeconds = 0;
        s.fillRate = c.fillRate;
        s.failureCode = c.failureCode;
        // The script has to be in place before the first LoadAd; Install returns the new network
        // so that it can be set in the same statement.
        Install(s).ScriptLoads(AdFormat::Interstitial, c.script);
        events.clear();
        auto ad = net->CreateInterstitial(c.unitId);
        Record(*ad);
        // One object is loaded three times in a row. The frame after each load delivers its
        // answer, because a new load would make an unheard one stale.
        for (int i = 0; i < 3; ++i) {
            ad->LoadAd({});
            Frames(1);
        }
        EXPECT_EQ(events, c.expected);
        // Failed loads count as requests too. Each case has a network of its own, so the count
        // starts from zero.
        EXPECT_EQ(net->LoadRequests(AdFormat::Interstitial), 3);
    }
}

TEST_F(SimulatedAds, APartialFillRateReplaysExactlyForTheSameSeed)
{
    auto run = [this](std::uint64_t seed) {
        AdSettings s;
        s.loadSeconds = 0;
        s.fillRate = 0.5f;
        s.seed = seed;
        // This network is never installed as the world's service, yet the world's steps deliver
        // its answers. It lives only for one run, so its random sequence begins anew from the
        // seed. The ad is declared after it and is therefore destroyed first.
        SimulatedAdNetwork network(world, s);
        auto ad = network.CreateRewardedAd("unit");
        std::string outcomes;
        ad->onAdLoaded.Subscribe([&] { outcomes += 'F'; });
        ad->onAdFailedToLoad.Subscribe([&](const AdError&) { outcomes += '-'; });
        for (int i = 0; i < 200; ++i) {
            ad->LoadAd({});
            world.Step(kDt);
        }
        return outcomes;
    };
    const std::string first = run(7);
    // One character per load: a missing or a doubled answer would change the length.
    ASSERT_EQ(first.size(), 200u);
    const auto fills = std::count(first.begin(), first.end(), 'F');
    // About 100 of 200 loads should fill, with a standard deviation near 7, so the bounds of 60
    // and 140 are far wider than chance needs.
    EXPECT_GT(fills, 60);
    EXPECT_LT(fills, 140);
    // The world has moved on 200 frames since the first run, so equal results also show that its
    // clock does not influence the outcomes.
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(SimulatedAds, AWatchedVideoPaysBeforeItClosesAndOneClosedEarlyPaysNothing)
{
    struct Case {
        float closeAfterSeconds;
        Events expected;
    };
    // The video lasts 5 s. Closing at 5.5 s comes after the reward, closing at 2 s before it.
    const Case cases[] = {
        {5.5f, {"r:loaded", "r:opening", "r:reward:coins", "r:closed"}},
        {2, {"r:loaded", "r:opening", "r:closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeAfterSeconds);
        AdSettings s;
        s.loadSeconds = 0;
        s.videoSeconds = 5;
        Install(s);
        events.clear();
        auto ad = net->CreateRewardedAd("unit");
        Record(*ad);
        ad->LoadAd({});
        Frames(1);

        // Show puts the ad on screen and stops the game's time at once; only the opening event
        // waits for the next frame.
        ad->Show();
        EXPECT_EQ(events, Events{"r:loaded"}) << "opening waits for the frame";
        ASSERT_NE(net->TestAdNode(), nullptr);
        EXPECT_EQ(net->TestAdNode()->GetComponent<Canvas>()->sortingOrder, TestAdScreen::kSortingOrder);
        EXPECT_EQ(world.Time().TimeScale(), 0) << "the game stands still under the ad";
        EXPECT_FALSE(AdChild("adClickBtn").ActiveInHierarchy()) << "a video has no Learn more";
        ASSERT_TRUE(net->Showing());
        EXPECT_EQ(net->Showing()->format, AdFormat::Rewarded);

        // The video's time runs on although the time scale is 0; otherwise the reward would never
        // be earned.
        Seconds(c.closeAfterSeconds);
        // The reward is marked as earned while the ad is still up, before the close button is
        // tapped.
        EXPECT_EQ(net->Showing()->rewardEarned, c.closeAfterSeconds >= 5);
        Tap(AdChild("adCloseBtn"));
        Frames(1);
        EXPECT_EQ(events, c.expected);
        EXPECT_FALSE(net->Showing());
        EXPECT_EQ(net->TestAdNode(), nullptr);
        EXPECT_EQ(world.Time().TimeScale(), 1);

        // One object shows one video.
        EXPECT_FALSE(ad->IsLoaded());
        events.clear();
        ad->Show();
        Frames(1);
        // A second Show is answered by an event in the next frame, not by an exception or by
        // silence.
        EXPECT_EQ(events, Events{"r:failedToShow:AlreadyUsed"});
    }
}

TEST_F(SimulatedAds, AFullScreenAdTakesEveryTouchAndTheBackKeyAndOnlyOneShowsAtATime)
{
    AdSettings s;
    s.loadSeconds = 0;
    Install(s);
    // A game screen with a button over the whole screen, below the ad.
    Node& game = world.GetScene().CreateNode("Game");
    game.AddComponent<Canvas>().sortingOrder = 130;
    Node& whole = *game.CreateChild("whole");
    auto& rect = whole.AddComponent<RectTransform>();
    // Anchors at both corners with no extra size stretch the button over its whole parent, so a
    // tap at its centre lies under the ad wherever the ad covers the screen.
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    whole.AddComponent<UiImage>();
    int gameTaps = 0;
    whole.AddComponent<Button>().onClick.AddListener([&] { ++gameTaps; });

    auto interstitial = net->CreateInterstitial("i");
    auto rewarded = net->CreateRewardedAd("r");
    Record(*interstitial);
    Record(*rewarded);
    interstitial->LoadAd({});
    rewarded->LoadAd({});
    Frames(1);

    interstitial->Show();
    Frames(1);
    // Tap only sends a position. The UI system decides which node gets it, so the finger aimed at
    // the game's button lands on the ad.
    Tap(whole);
    EXPECT_EQ(gameTaps, 0) << "the test ad covers the game";
    // Refused while the interstitial shows. The refusal does not use up the video: the same object
    // is shown with success further down, after the interstitial has closed.
    rewarded->Show();
    Tap(AdChild("adClickBtn"));
    Frames(1);
    Tap(AdChild("adCloseBtn"));
    Frames(1);
    rewarded->Show();
    Frames(1);
    // The refused show comes before leftApplication because it was asked for first; both are
    // delivered in the same frame, in the order they were caused.
    EXPECT_EQ(events, (Events{"i:loaded", "r:loaded", "i:opening", "r:failedToShow:AnotherAdShowing",
                              "i:leftApplication", "i:closed", "r:opening"}));
    EXPECT_FALSE(rewarded->IsLoaded());
    EXPECT_EQ(net->Showing()->format, AdFormat::Rewarded);

    // The back key closes the ad and does not reach the game.
    world.App().SetBackPressed(true);
    Frames(1);
    // The ad takes the key press away during the frame, so game code that asks afterwards sees
    // none.
    EXPECT_FALSE(world.App().BackPressed());
    EXPECT_EQ(events.back(), "r:closed");
    ASSERT_FALSE(net->Showing());
    EXPECT_EQ(world.Time().TimeScale(), 1);

    // Dropping the ad that shows takes it off the screen without a word.
    auto another = net->CreateRewardedAd("r");
    Record(*another);
    another->LoadAd({});
    Frames(1);
    events.clear();
    another->Show();
    ASSERT_TRUE(net->Showing());
    // Destroyed between Show and the next frame, while the opening event is still queued. The
    // queued event must not reach the dead object, and the overlay and the stopped time must be
    // undone without a close event.
    another.reset();
    Frames(1);
    EXPECT_TRUE(events.empty()) << "its opening was still on its way";
    EXPECT_FALSE(net->Showing());
    EXPECT_EQ(net->TestAdNode(), nullptr);
    EXPECT_EQ(world.Time().TimeScale(), 1);
    Tap(whole);
    EXPECT_EQ(gameTaps, 1);
}

TEST_F(SimulatedAds, TheBannerStripFollowsLoadAndVisibilityAndReportsItsTaps)
{
    AdSettings s;
    s.loadSeconds = 0;
    Install(s);
    auto banner = net->CreateBanner("b", AdSize::SmartBanner(), AdPosition::Bottom);
    Record(*banner);
    // Hiding before the load is remembered: the banner loads as usual but gets no node until Show.
    banner->Hide();
    banner->LoadAd({});
    EXPECT_EQ(net->BannerNode(), nullptr);
    Frames(1);
    EXPECT_TRUE(banner->IsLoaded());
    EXPECT_EQ(net->BannerNode(), nullptr) << "hidden before it loaded";

    banner->Show();
    ASSERT_NE(net->BannerNode(), nullptr);
    Node& strip = *net->BannerNode()->Find("adBannerBtn");
    ui.Layout();
    Vec2 c[4];
    ASSERT_TRUE(strip.GetComponent<RectTransform>()->GetScreenCorners(c));
    // Screen y grows downwards. Corner 0 is the bottom left, 1 the top left and 2 the top right,
    // so 0 minus 1 in y is the height and 2 minus 1 in x the width.
    EXPECT_FLOAT_EQ(c[0].y, 1136) << "at the bottom edge";
    // 88.9 pixels for 50 dp is about 1.78 pixels per dp on this 640 pixel wide screen.
    EXPECT_NEAR(c[0].y - c[1].y, 88.9f, 0.1f) << "50 dp tall";
    EXPECT_FLOAT_EQ(c[2].x - c[1].x, 640) << "as wide as the screen";
    Tap(strip);
    Frames(1);

    // A load answer still on its way is dropped with the banner.
    banner->LoadAd({});
    EXPECT_EQ(net->BannerNode(), nullptr) << "off screen while it reloads";
    // Comes before the frame that would have delivered the second load. The expected list
    // therefore holds a single "b:loaded", followed by the three events that one tap on the strip
    // causes.
    banner->Destroy();
    Frames(1);
    EXPECT_EQ(events, (Events{"b:loaded", "b:opening", "b:leftApplication", "b:closed"}));
    EXPECT_EQ(net->BannerNode(), nullptr);
    // Destroy is final: showing the banner again brings no strip back.
    banner->Show();
    EXPECT_EQ(net->BannerNode(), nullptr);
}

TEST_F(SimulatedAds, AnAdDestroyedByItsOwnHandlerSkipsTheRestOfThatEvent)
{
    AdSettings s;
    s.loadSeconds = 0;
    // Exactly one failure is scripted. The first load fails and the replacement's load falls back
    // to the default fill rate, so the chain of replacements ends after one step.
    Install(s).ScriptLoads(AdFormat::Interstitial, {SimulatedAdNetwork::LoadOutcome::Fail()});
    std::unique_ptr<InterstitialAd> current = net->CreateInterstitial("i");
    int replacements = 0;
    bool secondHandlerRan = false;
    // What the ad manager does: a failed load makes and loads a new object.
    std::function<void()> request = [&] {
        // This assignment destroys the ad whose failure event is still being delivered. The
        // handlers capture only variables of the test, which outlive each ad.
        current = net->CreateInterstitial("i");
        current->onAdFailedToLoad.Subscribe([&](const AdError&) {
            ++replacements;
            request();
        });
        current->onAdLoaded.Subscribe(Note("i:loaded"));
        current->LoadAd({});
    };
    current->onAdFailedToLoad.Subscribe([&](const AdError&) {
        ++replacements;
        request();
    });
    // Subscribed second on the same ad, so it comes up after the first handler has already
    // destroyed that ad.
    current->onAdFailedToLoad.Subscribe([&](const AdError&) { secondHandlerRan = true; });
    current->LoadAd({});
    // The first frame delivers the failure, and the replacement is loaded from inside it; the
    // second leaves time for the replacement's own answer.
    Frames(2);
    EXPECT_EQ(replacements, 1);
    EXPECT_FALSE(secondHandlerRan);
    EXPECT_EQ(events, Events{"i:loaded"});
}

TEST(ScriptedAdNetwork, AnswersArriveAtTheNextDrainAndStaleOnesAreDropped)
{
    MainThreadQueue queue;
    ScriptedAdNetwork net(queue);
    auto ad = net.CreateRewardedAd("r");
    int loaded = 0;
    ad->onAdLoaded.Subscribe([&] { ++loaded; });
    ad->LoadAd({});
    // The network keeps this record for the test to answer through. It stays valid after the ad
    // object is destroyed, as the end of the test relies on.
    ScriptedAdNetwork::Ad& record = *net.Latest(AdFormat::Rewarded);
    ASSERT_TRUE(record.Fill());
    EXPECT_EQ(loaded, 0);
    // A new load before the answer was heard makes that answer stale.
    ad->LoadAd({});
    queue.Drain();
    // Draining delivered nothing: the first answer belonged to a load that the second LoadAd had
    // replaced. The record is still loading and waits for an answer to load number 2.
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(record.Loading());
    EXPECT_EQ(record.Loads(), 2);
    record.Fill();
    queue.Drain();
    EXPECT_EQ(loaded, 1);

    ad.reset();
    EXPECT_FALSE(record.Alive()) << "the record outlives the object";
    // With the ad object gone there is no one to answer, so Fill reports false.
    EXPECT_FALSE(record.Fill());
}

TEST(AdEventTest, HandlersMayUnsubscribeAndSubscribeWhileItRuns)
{
    AdEvent<int> event;
    std::vector<std::string> calls;
    // Captured by reference, because the id is known only after the second Subscribe, while the
    // first handler needs it when it runs.
    std::size_t second = 0;
    event.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Unsubscribe(second);
        event.Subscribe([&](int w) { calls.push_back("added " + std::to_string(w)); });
    });
    second = event.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.Invoke(1);
    // The second handler was removed before its turn and is skipped. The one added during the call
    // waits for the next Invoke.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    calls.clear();
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "added 2"}));
    // The first handler and the two it added, one per Invoke. Its second Unsubscribe names an id
    // that is already gone and changes nothing.
    EXPECT_EQ(event.HandlerCount(), 3u);
}

class AdSettingsTest : public ::testing::Test {
protected:
    // The fixture's address and the run's seed go into the name, to keep fixtures from sharing a
    // file. The file exists only after Write, and removing a missing one in the destructor is no
    // error.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("dg-ads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".json");
    std::map<std::string, std::string> env;

    ~AdSettingsTest() override { std::filesystem::remove(file); }
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // opens the file.
    void Write(const std::string& text) { std::ofstream(file) << text; }
    AdSettings Load()
    {
        // The lookup answers from the map, so a test sets variables without touching the
        // environment of the process.
        return AdSettings::Load(file, [this](std::string_view name) -> std::optional<std::string> {
            auto it = env.find(std::string(name));
            if (it == env.end()) return std::nullopt;
            return it->second;
        });
    }
};

TEST_F(AdSettingsTest, TheFileAndThenTheEnvironmentOverrideTheDefaults)
{
    // Nothing has been written yet, so this also shows that a missing file is accepted and gives
    // the defaults.
    const AdSettings defaults = Load();
    EXPECT_EQ(defaults.fillRate, 1);
    EXPECT_FALSE(defaults.appId.empty());
    EXPECT_FALSE(defaults.rewardedUnitId.empty());

    Write(R"({ "appId": "app-1", "rewardedUnitId": "unit-r", "fillRate": 0.25, "loadSeconds": 2,
               "failureCode": "NetworkError", "seed": 9, "showBanner": false })");
    env["DG_AD_FILL_RATE"] = "0.75";
    const AdSettings s = Load();
    EXPECT_EQ(s.appId, "app-1");
    EXPECT_EQ(s.rewardedUnitId, "unit-r");
    EXPECT_EQ(s.bannerUnitId, defaults.bannerUnitId);
    // The file says 0.25 and the environment 0.75; the environment wins. The banner unit id is in
    // neither and keeps its default.
    EXPECT_FLOAT_EQ(s.fillRate, 0.75f);
    EXPECT_FLOAT_EQ(s.loadSeconds, 2);
    EXPECT_EQ(s.failureCode, AdErrorCode::NetworkError);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_FALSE(s.showBanner);
}

TEST_F(AdSettingsTest, BrokenValuesNameTheFileAndTheMember)
{
    struct Case {
        std::string file;
        std::map<std::string, std::string> env;
        std::string message;
    };
    const Case cases[] = {
        {"not json", {}, "not valid JSON"},
        {R"({ "appId": 5 })", {}, "member \"appId\" must be a string"},
        {R"({ "fillRate": 1.5 })", {}, "\"fillRate\" must be a number from 0 to 1"},
        {R"({ "failureCode": "Sometimes" })", {}, "member \"failureCode\" must be"},
        {R"({ "seed": -1 })", {}, "member \"seed\""},
        {"{}", {{"DG_AD_LOAD_SECONDS", "soon"}}, "DG_AD_LOAD_SECONDS: not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        // Replaces the whole map, so no variable carries over from one case to the next.
        env = c.env;
        try {
            Load();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("AdSettings::Load()"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            // A bad variable is reported by its own name, so the path is expected only where the
            // file is at fault.
            if (c.env.empty()) {
                EXPECT_NE(what.find(file.string()), std::string::npos) << what;
            }
        }
    }
}

} // namespace
