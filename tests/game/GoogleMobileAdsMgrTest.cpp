#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/ads/VideoRewardReceiver.h"
#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/app/ScreenTypes.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/adnet/AdSettings.h"
#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/adnet/SimulatedAdNetwork.h"
#include "engine/automation/StateSections.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Log.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

using engine::AdFormat;
using game::GoogleMobileAdsMgr;
using game::UIType;
using Ad = engine::ScriptedAdNetwork::Ad;
using Lines = std::vector<std::string>;

namespace {

constexpr float kDt = 1.0f / 60;

// The four screens that offer videos, counting the rewards they are paid.
class RewardScreen : public game::UIBase, public game::VideoRewardReceiver {
public:
    // Type and layer are only stored here; Create() copies them into the base class fields.
    RewardScreen(UIType type, game::UILayer layer) : type(type), layer(layer) {}
    int rewards = 0;
    void Show(const game::UIArgs&) override {}
    // Counts instead of setting a flag, so a reward paid twice shows up as 2.
    void GetVideoReward() override { ++rewards; }

protected:
    void Create() override
    {
        uiType = type;
        uiLayer = layer;
    }

private:
    UIType type;
    game::UILayer layer;
};

// A screen that pays no video reward (the race HUD, here).
class PlainScreen : public game::UIBase {
public:
    // Does not implement VideoRewardReceiver, which is what lets it stand in for an open screen
    // that cannot be paid.
    explicit PlainScreen(UIType type) : type(type) {}
    void Show(const game::UIArgs&) override {}

protected:
    void Create() override { uiType = type; }

private:
    UIType type;
};

// Keeps each tip in the order shown, repeats included, so tests can compare the whole list.
class TipsRecorder : public game::UIBase {
public:
    std::vector<std::string> tips;
    // The cast throws unless the first argument holds exactly a std::string; a character pointer
    // would not do.
    void Show(const game::UIArgs& args) override { tips.push_back(std::any_cast<std::string>(args.at(0))); }

protected:
    void Create() override
    {
        uiType = UIType::TipsUI;
        uiLayer = game::UILayer::Tips;
    }
};

// A World with the game's services and the parts of the start scene the ad
// manager talks to: the screen manager with stand-in screens, the race
// controller and the ad manager itself.
class AdsGame : public ::testing::Test {
public:
    // Declared before the world, so it is constructed first and outlives it.
    engine::log::Capture log;
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR, 1, nullptr}};
    // These pointers are set by Build(); the scene's nodes own the components behind them.
    game::UIMgr* ui = nullptr;
    game::GameMgr* gameMgr = nullptr;
    GoogleMobileAdsMgr* ads = nullptr;
    std::map<UIType, RewardScreen*> rewardScreens;
    TipsRecorder* tips = nullptr;

    void Build(std::unique_ptr<engine::AdNetwork> network)
    {
        game::GameServices services;
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{}, world.MainQueue());
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("test-ad-id");
        services.adNetwork = std::move(network);
        game::InstallGameServices(world, std::move(services));

        engine::Node& root = world.GetScene().CreateNode("StartScene");
        engine::Node& main = *root.CreateChild("GameMain");
        gameMgr = &main.AddComponent<game::GameMgr>();
        game::RegisterScreenTypes(main.AddComponent<game::UIResource>());
        ui = &main.AddComponent<game::UIMgr>();
        ui->uiRoot = root.CreateChild("UIRoot");
        ads = &main.AddComponent<GoogleMobileAdsMgr>();

        const std::pair<UIType, game::UILayer> offering[] = {{UIType::ResultUI, game::UILayer::Result},
                                                             {UIType::ReviveUI, game::UILayer::Revive},
                                                             {UIType::TimeItemUI, game::UILayer::TimeItem},
                                                             {UIType::OffLineUI, game::UILayer::OffLine}};
        // The type appears twice on purpose: the first names the node and keys the dictionary, the
        // second goes on to the screen's constructor.
        for (auto [type, layer] : offering) rewardScreens[type] = &Prepare<RewardScreen>(type, type, layer);
        Prepare<PlainScreen>(UIType::GameUI, UIType::GameUI);
        tips = &Prepare<TipsRecorder>(UIType::TipsUI);
    }

    // A screen made the way UIMgr makes one, in its dictionary and closed.
    template <typename T, typename... Args>
    T& Prepare(UIType type, Args&&... args)
    {
        engine::Node* node = ui->uiRoot->CreateChild(std::string(game::UITypeName(type)));
        auto& screen = node->AddComponent<T>(std::forward<Args>(args)...);
        screen._init();
        node->SetActive(false);
        // Overwrites an earlier entry, so a test can prepare a second screen of the same type and
        // have the manager use that one.
        ui->uiDic[type] = node;
        return screen;
    }

    void Frames(int n = 1)
    {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    // Rounds to the nearest frame, so 0.1 s gives 6 frames.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }
    const engine::AdSettings& Settings() { return world.GetService<engine::AdSettings>(); }
    // Builds a fresh document on each call, so a stored result is a snapshot and does not follow
    // later changes.
    engine::StateSections::Json State()
    {
        engine::StateSections::Json out;
        world.GetService<engine::StateSections>().DescribeInto(out);
        return out["ads"];
    }
};

class ScriptedAds : public AdsGame {
public:
    engine::ScriptedAdNetwork* net = nullptr;

    void SetUp() override
    {
        auto scripted = std::make_unique<engine::ScriptedAdNetwork>(world.MainQueue());
        // Taken before the move; the pointer stays good because the world owns the network from
        // then on.
        net = scripted.get();
        Build(std::move(scripted));
    }
    // Returns the newest ad object of the format. After a reload that is another object, while a
    // reference taken earlier still names the old one.
    Ad& Latest(AdFormat format)
    {
        Ad* ad = net->Latest(format);
        if (!ad) throw std::runtime_error("no ad of that format");
        return *ad;
    }
    // Init, then every first load filled.
    void InitLoaded()
    {
        ads->Init();
        for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) Latest(f).Fill();
        // The load events have to arrive before the log is cleared, or their lines would turn up
        // in the test's own checks.
        Frames();
        log.Clear();
    }
    // Shows the loaded video and lets its opening arrive.
    Ad& ShowVideo(int admobIndex)
    {
        // Set before the request, as the code decides who is paid when the reward comes in.
        gameMgr->admobIndex = admobIndex;
        ads->ShowRewardedAd();
        Frames();
        return Latest(AdFormat::Rewarded);
    }
};

TEST_F(ScriptedAds, InitStartsTheNetworkAndRequestsOneAdOfEachKind)
{
    // Before Init there are no ads: the banner calls do nothing and the
    // others say that nothing is ready.
    ads->ShowBannerView();
    ads->HideBannerView();
    ads->ShowInterstitial();
    ads->ShowRewardedAd();
    // Two tips for four calls: the banner calls stay silent.
    EXPECT_EQ(tips->tips, (Lines{"Interstitial is not ready yet", "Rewarded ad is not ready yet"}));
    EXPECT_TRUE(net->Ads().empty());

    ads->Init();
    EXPECT_EQ(net->initializeCalls, 1);
    EXPECT_EQ(net->appId, Settings().appId);
    EXPECT_TRUE(net->pauseOnBackground);
    // The log has held everything since the fixture was built, so this also shows that the calls
    // before Init() logged nothing.
    EXPECT_EQ(log.Lines(), Lines{"GoogleMobileAdsMgr  init"});

    ASSERT_EQ(net->Ads().size(), 3u);
    const struct {
        AdFormat format;
        std::string unit;
    } expected[] = {{AdFormat::Banner, Settings().bannerUnitId},
                    {AdFormat::Interstitial, Settings().interstitialUnitId},
                    {AdFormat::Rewarded, Settings().rewardedUnitId}};
    // The order matters beyond this test: AdEvents picks the first ad of a kind by using the
    // format's value as an index into this list.
    for (std::size_t i = 0; i < 3; ++i) {
        const Ad& ad = *net->Ads()[i];
        SCOPED_TRACE(engine::AdFormatName(ad.Format()));
        EXPECT_EQ(ad.Format(), expected[i].format) << "banner, interstitial, rewarded, in that order";
        EXPECT_EQ(ad.AdUnitId(), expected[i].unit);
        EXPECT_TRUE(ad.Loading());
        EXPECT_EQ(ad.Loads(), 1);
        EXPECT_EQ(ad.LastRequest(), engine::AdRequest{}) << "a default request";
    }
    EXPECT_TRUE(net->Ads()[0]->Size().smart);
    EXPECT_EQ(net->Ads()[0]->Position(), engine::AdPosition::Bottom);
}

// What the network reports, the lines the manager logs, and how many ad
// objects of the kind exist afterwards (a reload makes a new one).
struct EventCase {
    const char* name;
    AdFormat format;
    // Gets the whole fixture, so a case can open screens and step frames between its events.
    std::function<void(ScriptedAds&)> act;
    Lines lines;
    // 1 means the first object is still in use, 2 that it was replaced.
    int objects;
};

class AdEvents : public ScriptedAds, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AdEvents, LogTheirLinesAndReloadWhatFailedOrWasUsed)
{
    const EventCase& c = GetParam();
    ads->Init();
    log.Clear();
    // Sharing ownership keeps the first object readable after the manager has dropped it, which
    // the Alive() check below needs.
    const std::shared_ptr<Ad> first = net->Ads()[static_cast<std::size_t>(c.format)];
    c.act(*this);
    // Delivers whatever the case left pending, so a case need not end with a frame of its own.
    Frames();
    EXPECT_EQ(log.Lines(), c.lines);
    ASSERT_EQ(net->Count(c.format), c.objects);
    Ad& latest = *net->Latest(c.format);
    if (c.objects > 1) {
        EXPECT_FALSE(first->Alive()) << "the old object is dropped";
        EXPECT_TRUE(latest.Loading()) << "and a new one loads at once";
    }
}

const EventCase kEventCases[] = {
    {"BannerLoaded", AdFormat::Banner, [](ScriptedAds& t) { t.Latest(AdFormat::Banner).Fill(); }, {"banner   Loaded"}, 1},
    {"BannerFailed", AdFormat::Banner, [](ScriptedAds& t) { t.Latest(AdFormat::Banner).Fail(); }, {"banner   FailedToLoad"}, 2},
    {"BannerTapped", AdFormat::Banner,
     [](ScriptedAds& t) {
         t.Latest(AdFormat::Banner).Fill();
         // The race HUD is open before the load event arrives, so the banner stays visible and can
         // be clicked. The click adds no log line.
         t.ui->OpenUI(UIType::GameUI);
         t.Frames();
         EXPECT_TRUE(t.Latest(AdFormat::Banner).Click());
     },
     {"banner   Loaded"}, 1},
    {"InterstitialLoaded", AdFormat::Interstitial, [](ScriptedAds& t) { t.Latest(AdFormat::Interstitial).Fill(); },
     {"Interstitial   Loaded"}, 1},
    {"InterstitialFailed", AdFormat::Interstitial, [](ScriptedAds& t) { t.Latest(AdFormat::Interstitial).Fail(); },
     {"Interstitial   FailedToLoad"}, 2},
    {"InterstitialShownTappedAndClosed", AdFormat::Interstitial,
     [](ScriptedAds& t) {
         Ad& ad = t.Latest(AdFormat::Interstitial);
         ad.Fill();
         // Without this frame the manager would not yet know the ad is loaded, and would give a
         // tip instead of showing it.
         t.Frames();
         t.ads->ShowInterstitial();
         t.Frames();
         EXPECT_TRUE(ad.Click());
         // Closing uses the ad up, which is why this case expects a second object. Opening and
         // tapping leave no lines.
         EXPECT_TRUE(ad.Close());
     },
     {"Interstitial   Loaded", "  HandleInterstitialClosed"}, 2},
    {"RewardedLoaded", AdFormat::Rewarded, [](ScriptedAds& t) { t.Latest(AdFormat::Rewarded).Fill(); }, {"reward   Loaded"}, 1},
    {"RewardedFailed", AdFormat::Rewarded, [](ScriptedAds& t) { t.Latest(AdFormat::Rewarded).Fail(); },
     {"reward   FailedToLoad"}, 2},
    {"RewardedWatchedAndClosed", AdFormat::Rewarded,
     [](ScriptedAds& t) {
         Ad& ad = t.Latest(AdFormat::Rewarded);
         ad.Fill();
         t.Frames();
         t.ads->ShowRewardedAd();
         t.Frames();
         // The reward comes before the close, as it does when a video is watched to its end.
         EXPECT_TRUE(ad.EarnReward());
         EXPECT_TRUE(ad.Close());
     },
     {"reward   Loaded", "reward   AdOpening", "reward   close"}, 2},
    {"RewardedFailsToShow", AdFormat::Rewarded,
     [](ScriptedAds& t) {
         t.Latest(AdFormat::Rewarded).Fill();
         t.Frames();
         // Has to be armed before the show call. A failed show does not use the video up, so the
         // case expects one object and no reload.
         t.net->FailNextShow();
         t.ads->ShowRewardedAd();
     },
     {"reward   Loaded", "reward   FailedToShow"}, 1},
};

// Googletest puts these names into the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Kinds, AdEvents, ::testing::ValuesIn(kEventCases),
                         [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptedAds, AVideoThatFailedToShowIsTriedAgainWithoutATip)
{
    InitLoaded();
    // The first attempt fails but leaves the video loaded, so the second can show the same object.
    // Only the successful attempt counts in Shows().
    net->FailNextShow();
    Ad& video = ShowVideo(3);
    EXPECT_FALSE(video.Showing());
    EXPECT_TRUE(video.Loaded());
    EXPECT_TRUE(tips->tips.empty());
    EXPECT_TRUE(ShowVideo(3).Showing());
    EXPECT_EQ(net->Count(AdFormat::Rewarded), 1) << "the same object";
    EXPECT_EQ(video.Shows(), 1);
}

TEST_F(ScriptedAds, TheBannerIsOnScreenFromTheRaceStartUntilTheGarageOpens)
{
    ads->Init();
    Ad* banner = &Latest(AdFormat::Banner);
    banner->Fill();
    Frames();
    EXPECT_TRUE(banner->Loaded());
    EXPECT_FALSE(banner->OnScreen()) << "a banner that loads outside a race hides";

    // The race HUD opens and shows it.
    ui->OpenUI(UIType::GameUI);
    ads->ShowBannerView();
    EXPECT_TRUE(banner->OnScreen());

    // A refresh fails during the race; the reload that completes there
    // stays visible.
    ASSERT_TRUE(banner->Fail());
    Frames();
    // The failure made a new object, so the pointer is fetched again; the old one names the
    // dropped banner.
    banner = &Latest(AdFormat::Banner);
    ASSERT_EQ(net->Count(AdFormat::Banner), 2);
    banner->Fill();
    Frames();
    EXPECT_TRUE(banner->OnScreen());

    // The garage opens and hides it; a reload that completes there stays hidden.
    ui->CloseUI(UIType::GameUI);
    ads->HideBannerView();
    EXPECT_FALSE(banner->OnScreen());
    ASSERT_TRUE(banner->Fail());
    Frames();
    banner = &Latest(AdFormat::Banner);
    // Filled with the HUD closed, so this load must end hidden even though the previous one,
    // filled during the race, stayed visible.
    banner->Fill();
    Frames();
    EXPECT_TRUE(banner->Loaded());
    EXPECT_FALSE(banner->OnScreen());
}

TEST_F(ScriptedAds, TheRewardGoesToTheScreenThatAskedOnly)
{
    InitLoaded();
    // All four screens are open, so only the routing code can decide which one is paid.
    for (auto& [type, screen] : rewardScreens) ui->OpenUI(type);
    // Codes 1 to 4 each name a screen; 0, 5 and -1 lie outside that range and must pay nobody.
    const std::map<int, std::optional<UIType>> routes = {
        {1, UIType::ResultUI}, {2, UIType::ReviveUI}, {3, UIType::TimeItemUI}, {4, UIType::OffLineUI},
        {0, std::nullopt},     {5, std::nullopt},     {-1, std::nullopt},
    };
    for (const auto& [code, receiver] : routes) {
        SCOPED_TRACE(code);
        for (auto& [type, screen] : rewardScreens) screen->rewards = 0;
        Ad& video = ShowVideo(code);
        ASSERT_TRUE(video.EarnReward());
        Frames();
        // An empty receiver equals no type, so codes without a screen expect 0 everywhere. For
        // code 2, ReviveUI expects 1 and the other three 0.
        for (auto& [type, screen] : rewardScreens)
            EXPECT_EQ(screen->rewards, receiver == type ? 1 : 0) << game::UITypeName(type);
        EXPECT_EQ(gameMgr->admobIndex, code) << "the routing code is never reset";
        // Closing starts a reload. The frame lets that happen, and the fill and second frame leave
        // a loaded video for the next code.
        video.Close();
        Frames();
        Latest(AdFormat::Rewarded).Fill();
        Frames();
    }
    EXPECT_FALSE(log.Contains("HandleUserEarnedReward")) << "every screen asked takes rewards";
}

TEST_F(ScriptedAds, NoRewardWhenTheScreenClosedOrThePlayerClosedTheVideoEarly)
{
    InitLoaded();
    RewardScreen& boost = *rewardScreens[UIType::TimeItemUI];

    // The boost panel closes while its video plays: the reward is dropped
    // without a word.
    ui->OpenUI(UIType::TimeItemUI);
    Ad& first = ShowVideo(3);
    // Closed after the video has started but before the reward, so the screen that asked is gone
    // when the reward arrives.
    ui->CloseUI(UIType::TimeItemUI);
    ASSERT_TRUE(first.EarnReward());
    ASSERT_TRUE(first.Close());
    Frames();
    EXPECT_EQ(boost.rewards, 0);
    EXPECT_EQ(log.Lines(), (Lines{"reward   AdOpening", "reward   close"}));

    // The player closes the video before its end: no reward, and a new
    // video is loading.
    Latest(AdFormat::Rewarded).Fill();
    Frames();
    ui->OpenUI(UIType::TimeItemUI);
    Ad& second = ShowVideo(3);
    // Closed without EarnReward(), which is how the script expresses leaving early.
    ASSERT_TRUE(second.Close());
    Frames();
    EXPECT_EQ(boost.rewards, 0);
    // Three objects: the one from InitLoaded() and one replacement for each of the two closed
    // videos.
    EXPECT_EQ(net->Count(AdFormat::Rewarded), 3);
    EXPECT_TRUE(Latest(AdFormat::Rewarded).Loading());
}

TEST_F(ScriptedAds, AnOpenScreenThatTakesNoRewardIsReported)
{
    InitLoaded();
    // Takes the place of the reward screen in the dictionary, so code 2 now leads to an open
    // screen that cannot be paid.
    Prepare<PlainScreen>(UIType::ReviveUI, UIType::ReviveUI);
    ui->OpenUI(UIType::ReviveUI);
    ASSERT_TRUE(ShowVideo(2).EarnReward());
    Frames();
    EXPECT_TRUE(log.Contains("GoogleMobileAdsMgr::HandleUserEarnedReward(): screen ReviveUI takes no video reward"));
}

TEST_F(ScriptedAds, AnAdThatIsNotReadyGivesATipAndKeepsTheRoutingCode)
{
    ads->Init();
    gameMgr->admobIndex = 4;
    ads->ShowRewardedAd();
    // Asked twice to show that each refused request gives its own tip.
    ads->ShowRewardedAd();
    Frames();
    EXPECT_EQ(tips->tips, (Lines{"Rewarded ad is not ready yet", "Rewarded ad is not ready yet"}));
    EXPECT_EQ(Latest(AdFormat::Rewarded).Shows(), 0);
    EXPECT_EQ(gameMgr->admobIndex, 4);

    // An interstitial, once shown and closed, is replaced; until the new
    // one has loaded there is nothing to show.
    tips->tips.clear();
    Ad& used = Latest(AdFormat::Interstitial);
    used.Fill();
    Frames();
    ads->ShowInterstitial();
    // Lets the opening arrive before the ad is closed.
    Frames();
    used.Close();
    Frames();
    // The replacement exists by now but has not been filled, so this gives a tip, not a second
    // show of the used ad.
    ads->ShowInterstitial();
    EXPECT_EQ(tips->tips, Lines{"Interstitial is not ready yet"});
    Ad& fresh = Latest(AdFormat::Interstitial);
    ASSERT_NE(&fresh, &used);
    fresh.Fill();
    Frames();
    ads->ShowInterstitial();
    EXPECT_EQ(fresh.Shows(), 1);
    // The used ad still counts one show, so the last request went to the replacement alone.
    EXPECT_EQ(used.Shows(), 1);
}

TEST_F(ScriptedAds, TheStateSectionTellsWhatTheAdsAreDoing)
{
    auto before = State();
    EXPECT_EQ(before["initialized"], false);
    EXPECT_EQ(before["rewardedLoaded"], false);

    ads->Init();
    // The interstitial is left unfilled, so the section must tell the formats apart: its loaded
    // flag stays false while the banner's is true.
    Latest(AdFormat::Banner).Fill();
    Latest(AdFormat::Rewarded).Fill();
    Frames();
    ui->OpenUI(UIType::GameUI);
    // The banner finished loading before the HUD opened and so was hidden; this call brings it on
    // screen.
    ads->ShowBannerView();
    ShowVideo(2);
    const auto s = State();
    EXPECT_EQ(s["initialized"], true);
    EXPECT_EQ(s["bannerLoaded"], true);
    EXPECT_EQ(s["bannerShown"], true);
    EXPECT_EQ(s["interstitialLoaded"], false);
    EXPECT_EQ(s["rewardedLoaded"], false) << "it is showing";
    EXPECT_EQ(s["admobIndex"], 2);
    EXPECT_EQ(s["testAd"]["format"], "rewarded");
    EXPECT_EQ(s["testAd"]["rewardEarned"], false);
}

// The game with the desktop's network: the player watches a video on the
// test ad and taps its close button.
class SimulatedGame : public AdsGame {
public:
    engine::SimulatedAdNetwork* net = nullptr;

    void SetUp() override
    {
        // Uses default settings; the test takes its waiting times from the same network, so it
        // follows them if they change.
        auto simulated = std::make_unique<engine::SimulatedAdNetwork>(world, engine::AdSettings{});
        net = simulated.get();
        Build(std::move(simulated));
    }
    // A failed ASSERT here ends only this helper, not the test that called it.
    void Tap(const char* name)
    {
        ASSERT_NE(net->TestAdNode(), nullptr);
        engine::Node* node = net->TestAdNode()->FindDeep(name);
        ASSERT_NE(node, nullptr) << name;
        auto& uiSystem = world.GetService<engine::UiSystem>();
        // The ad's nodes may be new since the last layout, so positions are worked out before the
        // corners are read.
        uiSystem.Layout();
        engine::Vec2 c[4];
        ASSERT_TRUE(node->GetComponent<engine::RectTransform>()->GetScreenCorners(c));
        const engine::Vec2 at{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        uiSystem.PointerDown(at);
        uiSystem.PointerUp(at);
    }
};

TEST_F(SimulatedGame, AWatchedVideoPaysTheOfflinePanelAndTheNextOneLoads)
{
    const engine::AdSettings& s = net->Settings();
    ads->Init();
    // The extra 0.1 s is six frames of slack past the load time.
    Seconds(s.loadSeconds + 0.1f);
    EXPECT_EQ(State()["rewardedLoaded"], true);
    EXPECT_TRUE(log.Contains("reward   Loaded"));

    ui->OpenUI(UIType::OffLineUI);
    // Code 4 leads to OffLineUI, which has to be open when the reward arrives.
    gameMgr->admobIndex = 4;
    ads->ShowRewardedAd();
    Frames();
    EXPECT_EQ(world.Time().TimeScale(), 0) << "the game stands still under the video";
    EXPECT_EQ(State()["testAd"]["format"], "rewarded");
    // Game time is stopped here, yet the video still runs to its end, so its clock does not follow
    // the time scale.
    Seconds(s.videoSeconds + 0.1f);
    // The reward is paid when the video has played long enough, before the close button is
    // touched.
    EXPECT_EQ(rewardScreens[UIType::OffLineUI]->rewards, 1);

    Tap("adCloseBtn");
    Frames();
    EXPECT_EQ(world.Time().TimeScale(), 1);
    EXPECT_TRUE(State()["testAd"].is_null());
    EXPECT_TRUE(log.Contains("reward   close"));
    EXPECT_EQ(State()["rewardedLoaded"], false);
    Seconds(s.loadSeconds + 0.1f);
    EXPECT_EQ(State()["rewardedLoaded"], true);
    // Still 1: neither closing the ad nor loading the next video pays again.
    EXPECT_EQ(rewardScreens[UIType::OffLineUI]->rewards, 1);
}

} // namespace
