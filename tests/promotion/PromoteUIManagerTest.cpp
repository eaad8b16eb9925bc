/*
 * Checks how PromoteUIManager decides what may be on screen: own interstitial panels, big More
 * Game buttons and native ads. QVUtils events change a shared show count, which hides the buttons
 * or brings them back; InitCallback subscribes to those events only on a channel such as
 * GOOGLE_PLAY. ShowInterstitial takes the current data from the service, creates a panel from a
 * template and fills it through a slot that the fixture replaces with a recorder. A test that
 * needs another channel has to switch before it creates buttons or subscribes, since switching
 * builds a new runtime.
 */
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "framework/helpers/QVUtils.h"
#include "promotion/PromoteUIManager.h"
#include "tests/promotion/PromoteFixture.h"

namespace {

using MoreGame::PromoteManager;
using MoreGame::PromoteUIManager;

class PromoteUIManagerTest : public ArboTest::PromoteFixture {
 protected:
  void SetUp() override {
    ArboTest::PromoteFixture::SetUp();
    Engine::Screen::SetResolution(800, 600);
    WriteAppFile("Resources/InterstitialPanelPic_L.prefab", R"({"name": "PicPanel"})");
    // Each feed is recorded before the result is returned, so mFed also lists attempts that were
    // made to fail through mFeedWorks.
    PromoteUIManager::SetDataSlot = [this](Engine::GameObject* panel, bool isVideo,
                                           const MoreGame::DisplayInterstitialModel& model) {
      mFed.push_back(panel->GetName() + (isVideo ? " vid " : " pic ") + model.pictureId);
      return mFeedWorks;
    };
    // Only active buttons are reported, as the slot's name asks. The null check passes over
    // buttons that have been destroyed.
    PromoteUIManager::GetAllVisibleBigMoreGameSlot = [this] {
      std::vector<Engine::GameObject*> out;
      for (auto& b : mButtons)
        if (b && b->activeSelf()) out.push_back(b.Get());
      return out;
    };
  }
  void TearDown() override {
    // Both slots are static and capture this fixture, so they are cleared before it goes away; a
    // later call would otherwise use a dead object.
    PromoteUIManager::SetDataSlot = nullptr;
    PromoteUIManager::GetAllVisibleBigMoreGameSlot = nullptr;
    ArboTest::PromoteFixture::TearDown();
  }
  void Channel(const std::string& channel) {
    // The old runtime is destroyed before the new one is constructed. Plain assignment of the new
    // pointer would have both alive for a moment.
    mRuntime.reset();
    mRuntime = std::make_unique<Engine::Runtime>();
    StartRun(channel);
    // The resolution is set again for the new runtime, because the landscape template is the only
    // one that SetUp writes.
    Engine::Screen::SetResolution(800, 600);
  }
  void QueuePicture(const std::string& pic) {
    auto model = std::make_shared<MoreGame::InterstitialDataModel>();
    model->materialType = "pic";
    model->materialsPic = MoreGame::PicMaterialModel{pic};
    QuietService().mInterstitialData.push_back(model);
  }
  int Count(const std::string& line) const { return LogCount(line); }

  std::vector<Engine::Ref<Engine::GameObject>> mButtons;
  std::vector<std::string> mFed;
  bool mFeedWorks = true;
};

TEST_F(PromoteUIManagerTest, TheTemplateNameByOrientation) {
  struct Case {
    int width, height;
    bool video;
    const char* name;
  };
  // Landscape needs a width greater than the height; the square 700x700 therefore takes the
  // portrait name.
  const std::vector<Case> cases = {{800, 600, false, "InterstitialPanelPic_L"}, {800, 600, true, "InterstitialPanelVid_L"},
                                   {600, 800, false, "InterstitialPanelPic_P"}, {600, 800, true, "InterstitialPanelVid_P"},
                                   {700, 700, true, "InterstitialPanelVid_P"}};
  for (const Case& c : cases) {
    Engine::Screen::SetResolution(c.width, c.height);
    EXPECT_EQ(PromoteUIManager::TemplateName(c.video), c.name) << c.width << "x" << c.height;
  }
}

struct Moment {
  const char* event;
  int count;
  bool buttonActive;
};

// Maps the names used in the step table to their events. A name that matches none of the tests, a
// misspelt one included, ends up at OnMoreGameHide.
Engine::PerRun<Engine::Event<>>& EventNamed(const std::string& name) {
  if (name == "BannerShow") return QVUtils::OnBannerShow;
  if (name == "BannerHide") return QVUtils::OnBannerHide;
  if (name == "InterstitialStart") return QVUtils::OnInterstitialStart;
  if (name == "InterstitialStop") return QVUtils::OnInterstitialStop;
  if (name == "MoreGameShow") return QVUtils::OnMoreGameShow;
  return QVUtils::OnMoreGameHide;
}

TEST_F(PromoteUIManagerTest, TheArbitrationCountsOnGooglePlay) {
  Channel("GOOGLE_PLAY");
  mButtons.emplace_back(Engine::GameObject::Create("BigButton"));
  PromoteUIManager::InitCallback();
  // The steps form one chain, each starting from the state the former left, so changing one alters
  // the expectations after it. With banner and interstitial both open, BannerHide still leaves 1
  // and the button hidden; the button returns only when InterstitialStop brings the count to 0.
  const std::vector<Moment> steps = {
      {"MoreGameShow", 1, true},      {"BannerShow", 2, false},      {"BannerHide", 0, true},
      {"BannerShow", 2, false},       {"InterstitialStart", 2, false}, {"BannerHide", 1, false},
      {"InterstitialStop", 0, true},  {"InterstitialStop", 1, true},
  };
  // The last: a video's second stop, at its end card, changes nothing more.
  for (size_t i = 0; i < steps.size(); ++i) {
    const Moment& s = steps[i];
    SCOPED_TRACE(std::to_string(i) + " " + s.event);
    // Cleared for each step, so that the single event line and the count line found below belong
    // to this event alone.
    ClearLog();
    EventNamed(s.event).Value().Invoke();
    EXPECT_EQ(LogCount(std::string("PROMOTE: On") + s.event), 1);
    EXPECT_EQ(PromoteUIManager::showCount, s.count);
    EXPECT_EQ(mButtons[0]->activeSelf(), s.buttonActive);
    EXPECT_TRUE(LogContains("PROMOTE: showing count = " + std::to_string(s.count)));
  }
  EXPECT_FALSE(PromoteUIManager::isMoreGameCanShow());  // no entry data
}

TEST_F(PromoteUIManagerTest, ABannerAloneChangesNothing) {
  Channel("GOOGLE_PLAY");
  PromoteUIManager::InitCallback();
  QVUtils::OnBannerShow.Value().Invoke();
  EXPECT_EQ(PromoteUIManager::showCount, 1);
  EXPECT_EQ(LogCount("PROMOTE: close "), 0);
  auto& s = QuietService();
  s.isMoreGameEntryDataFetchFinished = true;
  // One default entry is enough: the query needs a finished fetch and a list that is not empty,
  // and on this channel also nothing showing, which is why it turns true only after BannerHide.
  s.mMoreGameEntryDataList = std::vector<MoreGame::MoreGameEntryData>(1);
  EXPECT_FALSE(PromoteUIManager::isMoreGameCanShow());  // something shows
  QVUtils::OnBannerHide.Value().Invoke();
  EXPECT_TRUE(PromoteUIManager::isMoreGameCanShow());
}

TEST_F(PromoteUIManagerTest, AnotherChannelSubscribesNothing) {
  mButtons.emplace_back(Engine::GameObject::Create("BigButton"));
  // Channel() is not called, so the run keeps the fixture's default channel and InitCallback
  // attaches nothing; the events below leave the button and the log untouched.
  PromoteUIManager::InitCallback();
  QVUtils::OnMoreGameShow.Value().Invoke();
  QVUtils::OnBannerShow.Value().Invoke();
  EXPECT_FALSE(LogContains("PROMOTE: showing count"));
  EXPECT_TRUE(mButtons[0]->activeSelf());
  auto& s = QuietService();
  EXPECT_FALSE(PromoteUIManager::isMoreGameCanShow());
  s.isMoreGameEntryDataFetchFinished = true;
  s.mMoreGameEntryDataList = std::vector<MoreGame::MoreGameEntryData>(1);
  // Without subscriptions the banner raised above is not counted, so the entry data alone decides.
  EXPECT_TRUE(PromoteUIManager::isMoreGameCanShow());
}

TEST_F(PromoteUIManagerTest, AnOwnInterstitialIsAnnouncedAfterItsPanelWasFed) {
  Channel("GOOGLE_PLAY");
  mButtons.emplace_back(Engine::GameObject::Create("BigButton"));
  PromoteUIManager::InitCallback();
  QVUtils::OnMoreGameShow.Value().Invoke();
  QueuePicture("http://p/1.png");
  QueuePicture("http://p/2.png");
  // The button already counts as 1, and the panel makes it 2, which hides the button. Only the
  // first picture is fed; the second stays queued for the show after this panel is gone.
  ASSERT_TRUE(PromoteUIManager::ShowInterstitial());
  EXPECT_EQ(mFed, std::vector<std::string>{"PicPanel(Clone) pic http://p/1.png"});
  EXPECT_EQ(PromoteUIManager::showCount, 2);  // the fake 119 counts as an interstitial
  EXPECT_FALSE(mButtons[0]->activeSelf());
  EXPECT_FALSE(Service()._currentInterstitial);  // used up
  EXPECT_FALSE(PromoteUIManager::ShowInterstitial());  // one at a time
  EXPECT_EQ(mFed.size(), 1u);
  // The next interstitial is refused while this panel exists, so it is destroyed and a step is run
  // before trying again.
  Engine::Destroy(PromoteUIManager::instertitialObject.Value().Get());
  Step();
  ASSERT_TRUE(PromoteUIManager::ShowInterstitial());
  EXPECT_EQ(mFed.back(), "PicPanel(Clone) pic http://p/2.png");
}

TEST_F(PromoteUIManagerTest, AFailedFeedOrAMissingTemplateAnnouncesNothing) {
  int starts = 0;
  // A listener of the test's own, which must stay at zero through both failures: the start is
  // announced only once a panel was created and fed.
  QVUtils::OnInterstitialStart.Value().Add([&starts] { ++starts; });
  QueuePicture("http://p/1.png");
  mFeedWorks = false;
  EXPECT_FALSE(PromoteUIManager::ShowInterstitial());
  EXPECT_TRUE(LogContains("could not be fed"));
  // The reference is empty at once, while the panel object is looked for only after a step.
  // Nothing may be left in the scene from a failed feed.
  EXPECT_FALSE(PromoteUIManager::instertitialObject.Value());
  Step();
  EXPECT_EQ(Engine::GameObject::Find("PicPanel(Clone)"), nullptr);
  ASSERT_TRUE(Service()._currentInterstitial);  // kept for the next try
  // The same data is tried again and fails for another reason, the missing template, and it must
  // survive that as well.
  Engine::Screen::SetResolution(600, 800);      // no portrait template
  mFeedWorks = true;
  EXPECT_FALSE(PromoteUIManager::ShowInterstitial());
  EXPECT_TRUE(LogContains("PROMOTE: the interstitial template InterstitialPanelPic_P is missing"));
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(Service()._currentInterstitial);
  // Nothing ready: the line and false.
  Service()._currentInterstitial.reset();
  Service().mInterstitialData.clear();
  ClearLog();
  EXPECT_FALSE(PromoteUIManager::ShowInterstitial());
  EXPECT_TRUE(LogContains("INTERSTITIAL: failed to show interstitial <--- Not data or cached ready"));
}

TEST_F(PromoteUIManagerTest, ShowAdsWithASeededDraw) {
  int zeroDraws = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Engine::Random::InitState(seed);
    // Draws the number that ShowAds will draw, then the same seed is set again before the call.
    // This holds only while ShowAds makes this draw before any other use of Random.
    const int draw = Engine::Random::Range(0, 4);
    zeroDraws += draw == 0;
    // The panel from the former round would block a new one, and leftover data would blur which
    // picture is fed, so both are cleared for each seed.
    PromoteUIManager::instertitialObject = nullptr;
    Service().mInterstitialData.clear();
    Service()._currentInterstitial.reset();
    QueuePicture("http://p/" + std::to_string(seed));
    const size_t fedBefore = mFed.size();
    const int adsBefore = NativeAdShows();
    Engine::Random::InitState(seed);
    PromoteUIManager::ShowAds(TAVRO::QVAdUtils::ChartboostLevel::LEVEL_RESUME);
    // A draw of 0 gives one feed and no native ad; 1, 2 or 3 gives no feed and one native ad.
    EXPECT_EQ(mFed.size() - fedBefore, draw == 0 ? 1u : 0u);
    // The native interstitial is asked for exactly when the own one was not shown.
    EXPECT_EQ(NativeAdShows() - adsBefore, draw == 0 ? 0 : 1);
    // With nothing ready, even a draw of 0 ends at the native ad.
    PromoteUIManager::instertitialObject = nullptr;
    Service().mInterstitialData.clear();
    Service()._currentInterstitial.reset();
    const int adsNow = NativeAdShows();
    // The seed is repeated so that the draw is the same as before; with no data left, the native
    // ad must follow even where the draw is 0.
    Engine::Random::InitState(seed);
    PromoteUIManager::ShowAds(TAVRO::QVAdUtils::ChartboostLevel::LEVEL_RESUME);
    EXPECT_EQ(NativeAdShows() - adsNow, 1);
  }
  // Without a single draw of 0 among the twelve seeds, the own interstitial would not have been
  // tried and the loop would pass without testing it.
  EXPECT_GT(zeroDraws, 0);  // the seeds try both ways
}

}  // namespace
