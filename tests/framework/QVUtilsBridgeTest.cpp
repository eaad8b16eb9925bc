/*
 * Checks the bridge between the game and its native plug-in at the level of raw calls and reply
 * texts. Outgoing calls are compared with what the simulated plug-in recorded and with the log.
 * Replies go into QVUtils::Native_Callback as tag, value and action joined by "#$#"; the action
 * decides whether a reply raises an event, changes the volume or the app, is broadcast to game
 * objects, or falls through to the one stored late handler. The last tests follow the launch marks
 * that Start keeps in PlayerPrefs. Handlers, unlock map and sources are static in QVUtils, so the
 * order of calls within a test matters.
 */
#include <optional>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/QVApplication.h"
#include "tests/framework/BridgeFixture.h"

namespace {

using ArboTest::BridgeFixture;
using Engine::NativeValue;
using ArgLists = std::vector<std::vector<NativeValue>>;

// Takes the broadcast "OnNotice"; "Secret" is an ordinary method, not a handler.
class NoticeBoard : public Engine::MonoBehaviour {
  // Declares the StaticType function defined below, through which the engine learns which methods
  // a broadcast may call.
  ARBO_TYPE(NoticeBoard, Engine::MonoBehaviour)
 public:
  // Receives only the text after the first comma of the broadcast value.
  void OnNotice(const std::string& arg) { notices.push_back(arg); }
  void Secret(const std::string& arg) { notices.push_back("secret:" + arg); }
  std::vector<std::string> notices;
};

}  // namespace

const Engine::TypeInfo& NoticeBoard::StaticType() {
  // Only a method registered with Message can be reached by name, so Secret stays out of reach
  // although it has the same signature. The local static makes the builder run once, on the first
  // call, and later calls return the same description.
  static const auto& t = Engine::TypeBuilder<NoticeBoard>("NoticeBoard").Message("OnNotice", &NoticeBoard::OnNotice).Done();
  return t;
}

namespace {

// Adds a recording late handler to the bridge fixture. Tests use it to prove that a reply was
// passed on, or that it was consumed and not passed on.
class QVUtilsBridgeTest : public BridgeFixture {
 protected:
  // Installs a late handler that records what it receives.
  void RecordLateReplies() {
    // The tag 1 sent here does not filter anything: replies with tags such as 5, 0 or -2 reach the
    // handler too. The call itself is also sent and logged, so tests that count log lines clear
    // the log afterwards.
    QVUtils::CallAction_Void_Callback(QVUtils::ACTION_VOID_CALLBACK_DIALOG_YESNO, 1, "ask",
                                      [this](int tag, const std::string& value) { mLate.emplace_back(tag, value); });
  }
  // Tag and value of each reply that reached the late handler, in order of arrival.
  std::vector<std::pair<int, std::string>> mLate;
};

// ---------------------------------------------------------------- outgoing calls

TEST_F(QVUtilsBridgeTest, VoidCallReachesThePluginAndLogsActionAndParam) {
  QVUtils::CallAction_Void(QVUtils::ACTION_VOID_OPENURL, "http://x/y");
  EXPECT_EQ(CallsOf("android_callaction_void"), (ArgLists{Args(1, "http://x/y")}));
  // An ordinary action logs its whole parameter; the next test covers the actions that must not.
  EXPECT_EQ(LogOf(Engine::LogLevel::Info), (std::vector<std::string>{"android_callaction_void: 1, param:http://x/y"}));
}

TEST_F(QVUtilsBridgeTest, VoidCallsCarryingUserTextLogOnlyTheParamLength) {
  const std::vector<std::pair<int, std::string>> cases = {
      {QVUtils::ACTION_VOID_SENDMAIL, "kid@example.org"},
      {QVUtils::_ACTION_VOID_COPY_TXT, "secret text"},
      {QVUtils::_ACTION_VOID_SET_MAX_USERID, "user-42"},
  };
  for (auto& [action, param] : cases) {
    // Without this the line checked below would be the first case's line in every round.
    ClearLog();
    QVUtils::CallAction_Void(action, param);
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(LogOf(Engine::LogLevel::Info).size(), 1u);
    // For the copied text the line must read "android_callaction_void: 150, param length:11",
    // since "secret text" has eleven characters.
    EXPECT_EQ(LogOf(Engine::LogLevel::Info)[0], "android_callaction_void: " + Engine::Format::Int(action) +
                                                     ", param length:" + Engine::Format::Int(param.size()));
    EXPECT_FALSE(LogContains(param));
  }
  ASSERT_EQ(CallsOf("android_callaction_void").size(), 3u);
  EXPECT_EQ(CallsOf("android_callaction_void")[1], Args(150, "secret text"));  // the plug-in still gets it all
}

TEST_F(QVUtilsBridgeTest, RetstrAnswersThePluginsTextUnchangedOrNoneWithoutLogging) {
  // The leading and trailing spaces show that the answer is not trimmed, and the null shows that a
  // missing answer becomes nullopt instead of an empty string.
  UsePlugin({{"18", " 1.2.3 "}, {"26", nullptr}});
  EXPECT_EQ(QVUtils::CallAction_Retstr(18, "p"), " 1.2.3 ");
  EXPECT_EQ(QVUtils::CallAction_Retstr(26, ""), std::nullopt);
  EXPECT_EQ(CallsOf("android_callaction_retstring"), (ArgLists{Args(18, "p"), Args(26, "")}));
  EXPECT_TRUE(mLog.empty());
}

TEST_F(QVUtilsBridgeTest, CallbackCallPassesTagAndTheNewestHandlerGetsEveryLeftoverReply) {
  std::vector<std::string> seen;
  // There is one handler slot for the whole bridge, not one per tag or action, so the second call
  // below replaces this handler before any reply has come.
  QVUtils::CallAction_Void_Callback(3, 11, "first", [&](int tag, const std::string& v) {
    seen.push_back("first " + Engine::Format::Int(tag) + " " + v);
  });
  QVUtils::CallAction_Void_Callback(30, 12, "second", [&](int tag, const std::string& v) {
    seen.push_back("second " + Engine::Format::Int(tag) + " " + v);
  });
  // The plug-in receives action, tag and parameter in that order, with both numbers as 64-bit
  // integers.
  EXPECT_EQ(CallsOf("android_callaction_void_callback"),
            (std::vector<std::vector<NativeValue>>{{int64_t{3}, int64_t{11}, std::string("first")},
                                                   {int64_t{30}, int64_t{12}, std::string("second")}}));
  // The handler gets the tag as it arrived, 11, although it was stored together with tag 12. A
  // caller that cares which request is answered has to compare the tag itself.
  QVUtils::Native_Callback("11#$#Y#$#3");  // meant for the first caller, reaches the newest
  EXPECT_EQ(seen, (std::vector<std::string>{"second 11 Y"}));

  // The call is still made with a null handler. A reply that comes afterwards is dropped quietly,
  // so the list keeps its single entry.
  QVUtils::CallAction_Void_Callback(7, 0, "ok", nullptr);  // empties the slot
  QVUtils::Native_Callback("5#$#Y#$#3");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(QVUtilsBridgeTest, AReplyThatCannotBeReadIsLoggedWithItsControlCharactersEscaped) {
  // The length 24 is given because the text holds a zero character, at which a plain literal would
  // be cut off. The reply still splits into three pieces, and the tag is the one that is not a
  // number.
  QVUtils::Native_Callback(std::string("x\nError: forged\0#$#Y#$#3", 24));
  // The double backslashes expect the two-character forms of newline and zero in the log, not the
  // characters themselves.
  EXPECT_TRUE(LogContains("dropped a reply whose tag or action is not a decimal integer: x\\nError: forged\\0#$#Y#$#3"));
  // A raw newline would let part of a reply look like a separate log entry, so no line may contain
  // one.
  for (const auto& line : mLog) EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
}

TEST_F(QVUtilsBridgeTest, HandlerMayStoreTheNextHandlerWhileItRuns) {
  std::vector<std::string> seen;
  std::string first = "first dialog";  // captured by value: freed if the running handler were destroyed
  QVUtils::CallAction_Void_Callback(3, 1, "", [&seen, first](int, const std::string& v) {
    // Storing the new handler comes before the captured text is read on the next line. That order
    // is the point of the test: the running handler must stay alive after its slot has been
    // overwritten.
    QVUtils::CallAction_Void_Callback(3, 2, "", [&seen](int, const std::string& w) { seen.push_back("second " + w); });
    seen.push_back(first + " " + v);
  });
  QVUtils::Native_Callback("1#$#Y#$#3");
  // The second reply finds the handler stored during the first one, so the replacement was not
  // lost when the first handler returned.
  QVUtils::Native_Callback("2#$#N#$#3");
  EXPECT_EQ(seen, (std::vector<std::string>{"first dialog Y", "second N"}));
}

// ---------------------------------------------------------------- reply parsing

TEST_F(QVUtilsBridgeTest, ReplyParsingTable) {
  struct Case {
    std::string reply;
    // Left empty when the late handler must not be called at all.
    std::optional<std::pair<int, std::string>> late;  // what the late handler receives
    // The exact number of warnings. A wrong count of pieces is ignored silently, while three
    // pieces with an unreadable number give one warning.
    int warnings;
  };
  // A reply must split into exactly three pieces. An empty number reads as 0, while spaces around
  // a number and a leading plus are accepted; the value is passed on with its spaces. So " 7 #$# v
  // #$# 3 " gives tag 7 and value " v ", and "#$##$#" gives tag 0, an empty value and action 0,
  // which also falls through to the late handler.
  const std::vector<Case> cases = {
      {"5#$#Y#$#3", std::pair{5, "Y"}, 0},
      {"#$##$#", std::pair{0, ""}, 0},
      {" 7 #$# v #$# 3 ", std::pair{7, " v "}, 0},
      {"-2#$#v#$#+3", std::pair{-2, "v"}, 0},
      {"1#$#x", std::nullopt, 0},                 // two pieces
      {"1#$#a#$#b#$#3", std::nullopt, 0},         // value holding the separator: four pieces
      {"1#$#a#$#3#$#", std::nullopt, 0},          // trailing separator
      {"", std::nullopt, 0},
      {"x#$#v#$#3", std::nullopt, 1},             // tag not a number
      {"5#$#v#$#abc", std::nullopt, 1},           // action not a number
      {"5#$#v#$#3.5", std::nullopt, 1},
      {"5#$#v#$# ", std::nullopt, 1},             // blank is not empty
      {"99999999999#$#v#$#3", std::nullopt, 1},   // out of range
      {"5#$#v#$#144", std::nullopt, 0},           // consumed, does nothing
      {"5#$#v#$#68", std::nullopt, 0},            // consumed even without the root object
      {"5#$#OnNotice#$#56", std::nullopt, 0},     // broadcast without a comma: nothing
      {"5#$#OnNotice,a#$#56", std::nullopt, 0},   // broadcast, never the late handler
  };
  // Stored once for the whole table: receiving a reply does not use up the handler.
  RecordLateReplies();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Both records start empty for each row, since the counts below are exact and would otherwise
    // include earlier rows.
    mLate.clear();
    ClearLog();
    // Native_Callback must deal with unreadable numbers itself; no exception may reach its caller.
    EXPECT_NO_THROW(QVUtils::Native_Callback(c.reply));
    if (c.late) {
      ASSERT_EQ(mLate.size(), 1u);
      EXPECT_EQ(mLate[0], *c.late);
    } else {
      EXPECT_TRUE(mLate.empty());
    }
    auto warnings = LogOf(Engine::LogLevel::Warning);
    ASSERT_EQ(static_cast<int>(warnings.size()), c.warnings);
    if (c.warnings) {
      // The warning must quote the reply, so that the log shows what was dropped.
      EXPECT_NE(warnings[0].find(c.reply), std::string::npos) << warnings[0];
    }
  }
}

TEST_F(QVUtilsBridgeTest, BroadcastReplyReachesOnlyRegisteredHandlersOfActiveObjects) {
  NoticeBoard* a = Engine::GameObject::Create("A")->AddComponent<NoticeBoard>();
  Engine::GameObject* child = Engine::GameObject::Create("Child");
  // The child is active and hangs below another receiver. It must get the text once, not once for
  // itself and again through its parent.
  child->SetParent(a->gameObject());
  NoticeBoard* b = child->AddComponent<NoticeBoard>();
  Engine::GameObject* hidden = Engine::GameObject::Create("Hidden");
  NoticeBoard* c = hidden->AddComponent<NoticeBoard>();
  // Deactivated after the component was added, so the handler exists and only the object's state
  // keeps the broadcast away.
  hidden->SetActive(false);

  // The value is split at its first comma only: "OnNotice" is the method, and "x,y,z" stays
  // together as the argument.
  QVUtils::Native_Callback("0#$#OnNotice,x,y,z#$#56");
  EXPECT_EQ(a->notices, std::vector<std::string>{"x,y,z"});
  EXPECT_EQ(b->notices, std::vector<std::string>{"x,y,z"});
  EXPECT_TRUE(c->notices.empty());

  QVUtils::Native_Callback("0#$#Secret,x#$#56");      // a plain method is not a handler
  QVUtils::Native_Callback("0#$#NoSuchMethod,x#$#56");
  QVUtils::Native_Callback("0#$#OnNotice,#$#56");     // empty argument
  // Of the three replies above only the last adds an entry. A comma with nothing after it delivers
  // an empty text, whereas a value without a comma delivers nothing.
  EXPECT_EQ(a->notices, (std::vector<std::string>{"x,y,z", ""}));
  // A name that no object handles is not an error: neither Secret nor NoSuchMethod may leave a
  // line at these levels.
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
}

// ---------------------------------------------------------------- dispatch

TEST_F(QVUtilsBridgeTest, EventsWithoutArgumentsAreRaisedByTheirAction) {
  // Each of these actions has its own event, and neither tag nor value is passed to the listeners.
  const std::vector<std::pair<int, Engine::Event<>*>> cases = {
      {74, &QVUtils::OnMoreGameButtonClickedCallback}, {81, &QVUtils::OnChartboostParentControlCallback},
      {84, &QVUtils::OnMoreGameDialogClickedCallback}, {87, &QVUtils::OnRateClickedCallback},
      {121, &QVUtils::OnInterstitialFail},             {131, &QVUtils::OnShowGDPRDialog},
      {141, &QVUtils::OnFeedListShow},                 {142, &QVUtils::OnFeedListHide},
      {153, &QVUtils::OnBannerShow},                   {154, &QVUtils::OnBannerHide},
      {119, &QVUtils::OnInterstitialStart},            {120, &QVUtils::OnInterstitialStop},
  };
  std::vector<int> raised;
  // The copy in the capture is needed because C++17 does not let a lambda capture a structured
  // binding by name.
  for (auto& [action, event] : cases) event->Add([&raised, action = action] { raised.push_back(action); });
  RecordLateReplies();
  // All listeners are in place before the first reply, so an action that raised a second event
  // would show up as an extra entry.
  for (auto& [action, event] : cases) QVUtils::Native_Callback("0#$#v#$#" + Engine::Format::Int(action));
  std::vector<int> expected;
  for (auto& c : cases) expected.push_back(c.first);
  EXPECT_EQ(raised, expected);
  // Having an event of its own is enough to keep an action away from the late handler.
  EXPECT_TRUE(mLate.empty());
}

TEST_F(QVUtilsBridgeTest, ConsumedRepliesWithoutListenersDoNothingElse) {
  RecordLateReplies();
  // Nothing listens to these events and there is no root object for 68 to 70. The value "v" is not
  // a number either, but action 122 reads its count only for a listener, so no warning is
  // expected.
  for (int action : {53, 54, 55, 68, 69, 70, 74, 81, 84, 87, 91, 94, 95, 119, 120, 121, 122, 131, 141, 142, 144, 153,
                     154, 999, 6002})
    QVUtils::Native_Callback("1#$#v#$#" + Engine::Format::Int(action));
  EXPECT_TRUE(mLate.empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
}

TEST_F(QVUtilsBridgeTest, BannerHideLogsAndNamesItsListeners) {
  QVUtils::Native_Callback("0#$#v#$#154");
  EXPECT_EQ(LogOf(Engine::LogLevel::Info), (std::vector<std::string>{"OnBannerHide!!!!"}));
  ClearLog();
  // The second log line depends on having a listener, even one that does nothing.
  QVUtils::OnBannerHide.Add([] {});
  QVUtils::Native_Callback("0#$#v#$#154");
  EXPECT_EQ(LogOf(Engine::LogLevel::Info), (std::vector<std::string>{"OnBannerHide!!!!", "OnBannerHide not null!!!!"}));
}

TEST_F(QVUtilsBridgeTest, ShareResultAndCameraPermissionReadTheirFlags) {
  std::vector<std::pair<bool, std::string>> shares;
  std::vector<bool> permissions;
  QVUtils::OnShareResultCallback.Add([&](bool ok, std::string msg) { shares.emplace_back(ok, msg); });
  QVUtils::OnRequestCameraPermissionCallback.Add([&](bool ok) { permissions.push_back(ok); });
  // Only a tag of 1 means success: the empty tag reads as 0, and both 0 and 2 are reported as
  // false. The value goes along as the message in either case.
  QVUtils::Native_Callback("#$#cancelled#$#999");
  QVUtils::Native_Callback("1#$#done#$#999");
  QVUtils::Native_Callback("2#$#odd#$#999");
  // Here the flag is in the value instead of the tag, and only an exact "Y" grants the permission.
  for (const char* value : {"Y", "N", "y", ""}) QVUtils::Native_Callback(std::string("0#$#") + value + "#$#6002");
  EXPECT_EQ(shares, (std::vector<std::pair<bool, std::string>>{{false, "cancelled"}, {true, "done"}, {false, "odd"}}));
  EXPECT_EQ(permissions, (std::vector<bool>{true, false, false, false}));
}

TEST_F(QVUtilsBridgeTest, AdsClickSetsTheSourceAndRaisesTheCount) {
  std::vector<int> clicks;
  // The value holds a count and a source separated by a bar. The source is stored even when nobody
  // listens, and the unreadable count "x" goes unnoticed.
  QVUtils::Native_Callback("0#$#x|early#$#122");  // no listener: the count is not read
  EXPECT_EQ(QVUtils::adClickSource, "early");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());

  QVUtils::OnAdsClick.Add([&](int n) { clicks.push_back(n); });
  QVUtils::Native_Callback("0#$#7|banner#$#122");
  EXPECT_EQ(QVUtils::adClickSource, "banner");
  // Without a bar there is only a count, so the source keeps its previous value.
  QVUtils::Native_Callback("0#$#8#$#122");
  EXPECT_EQ(QVUtils::adClickSource, "banner");
  // Pieces after the second are ignored.
  QVUtils::Native_Callback("0#$#9|inter|extra#$#122");
  EXPECT_EQ(QVUtils::adClickSource, "inter");
  EXPECT_EQ(clicks, (std::vector<int>{7, 8, 9}));

  RecordLateReplies();
  // The source is stored although the count cannot be read. Listeners are not called, one warning
  // is logged, and the reply still does not reach the late handler.
  EXPECT_NO_THROW(QVUtils::Native_Callback("0#$#many|video#$#122"));
  EXPECT_EQ(QVUtils::adClickSource, "video");
  EXPECT_EQ(clicks.size(), 3u);
  EXPECT_TRUE(mLate.empty());
  auto warnings = LogOf(Engine::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("many|video"), std::string::npos);
}

TEST_F(QVUtilsBridgeTest, RewardVideoRepliesUnlockTheLastKeyAndSwitchTheVolume) {
  std::vector<std::string> seen;
  // Builds one recorder per event. The label is copied into the returned lambda because the
  // parameter is gone by the time an event fires, while the list is shared by reference.
  auto record = [&](const char* what) {
    return [&seen, what](std::string key, int rewarded) { seen.push_back(std::string(what) + " " + key + " " + Engine::Format::Int(rewarded)); };
  };
  QVUtils::OnGetFreeRewardVideoStart.Add(record("start"));
  QVUtils::OnGetFreeRewardVideoCallback.Add(record("reward"));
  QVUtils::OnGetFreeRewardVideoClose.Add(record("close"));
  // Set directly in place of a play call, so this test depends only on the replies.
  QVUtils::s_lastWatchGetFreeLockKey = "lock7";

  // The start reply silences the game while the video plays; the close reply below brings the
  // sound back. Each of the three replies also overwrites the source.
  QVUtils::Native_Callback("0#$#net1#$#54");
  EXPECT_EQ(Engine::AudioListener::volume(), 0);
  EXPECT_EQ(QVUtils::rewardedVideoSource, "net1");
  QVUtils::Native_Callback("1#$#net2#$#53");
  EXPECT_TRUE(QVUtils::s_getFreeUnlockedMap["lock7"]);
  EXPECT_EQ(QVUtils::rewardedVideoSource, "net2");
  QVUtils::Native_Callback("1#$#net3#$#55");
  EXPECT_EQ(Engine::AudioListener::volume(), 1);
  EXPECT_EQ(QVUtils::rewardedVideoSource, "net3");
  // The number passed to the listeners is the reply's tag, here 0 for the start and 1 for the
  // other two.
  EXPECT_EQ(seen, (std::vector<std::string>{"start lock7 0", "reward lock7 1", "close lock7 1"}));
}

TEST_F(QVUtilsBridgeTest, VolumeComesBackOnlyWhenTheSoundIsNotMuted) {
  struct Case {
    int silence, restore;
  };
  // Three kinds of reply silence the game, and each has its own counterpart that brings the sound
  // back.
  const std::vector<Case> pairs = {{54, 55}, {119, 120}, {94, 95}};
  for (bool muted : {false, true}) {
    // The player's mute setting decides what the restoring reply does. Silencing works the same
    // either way.
    Engine::PlayerPrefs::SetInt("isSound2DMute", muted ? 1 : 0);
    for (auto& p : pairs) {
      SCOPED_TRACE(Engine::Format::Int(p.restore) + (muted ? " muted" : ""));
      QVUtils::Native_Callback("0#$#src#$#" + Engine::Format::Int(p.silence));
      EXPECT_EQ(Engine::AudioListener::volume(), 0);
      QVUtils::Native_Callback("0#$#src#$#" + Engine::Format::Int(p.restore));
      EXPECT_EQ(Engine::AudioListener::volume(), muted ? 0 : 1);
      // A muted round ends at volume 0. Without this reset the next pair's first check would pass
      // even if its reply did nothing.
      Engine::AudioListener::SetVolume(1);
    }
  }
  // The reply that ends an interstitial also stores its source, besides handling the volume.
  QVUtils::Native_Callback("0#$#inter9#$#120");
  EXPECT_EQ(QVUtils::interstitialSource, "inter9");
}

TEST_F(QVUtilsBridgeTest, OfferwallPassesTheTagAsCredits) {
  std::vector<int> credits;
  QVUtils::OnOfferwallCallback.Add([&](int n) { credits.push_back(n); });
  // The value is empty because the amount travels in the tag.
  QVUtils::Native_Callback("250#$##$#91");
  EXPECT_EQ(credits, std::vector<int>{250});
}

TEST_F(QVUtilsBridgeTest, QuitReplyQuitsTheApp) {
  // The request must start out unset, or the check after the reply would prove nothing.
  EXPECT_FALSE(Engine::Application::isQuitRequested());
  QVUtils::Native_Callback("0#$#Y#$#16");
  EXPECT_TRUE(Engine::Application::isQuitRequested());
}

TEST_F(QVUtilsBridgeTest, MoreGamesRepliesReachTheRootObject) {
  // These three actions act only through the root object's component. Without it they are consumed
  // with no effect, as the parsing table shows for 68.
  auto* app = Engine::GameObject::Create("Root")->AddComponent<QVApplication>();
  std::vector<QVApplication::MoreGameEvent> events;
  app->onMoreGameEventCallback.Add([&](QVApplication::MoreGameEvent e) { events.push_back(e); });
  for (int action : {68, 69, 70}) QVUtils::Native_Callback("0#$##$#" + Engine::Format::Int(action));
  // The order of the list ties the actions to their events: 68 is Show, 69 is Close and 70 is
  // Selected.
  EXPECT_EQ(events, (std::vector{QVApplication::MoreGameEvent::Show, QVApplication::MoreGameEvent::Close,
                                 QVApplication::MoreGameEvent::Selected}));
}

TEST_F(QVUtilsBridgeTest, MoreGameShowAndHideEvents) {
  std::vector<std::string> seen;
  QVUtils::OnMoreGameShow.Add([&] { seen.push_back("show"); });
  QVUtils::OnMoreGameHide.Add([&] { seen.push_back("hide"); });
  // One function raises both events: true means shown and false means hidden.
  QVUtils::InvokeMoreGameEvent(true);
  QVUtils::InvokeMoreGameEvent(false);
  EXPECT_EQ(seen, (std::vector<std::string>{"show", "hide"}));
}

TEST_F(QVUtilsBridgeTest, SetGetFreeUnlockedAddsAndOverwrites) {
  QVUtils::SetGetFreeUnlocked("a", true);
  QVUtils::SetGetFreeUnlocked("a", false);
  QVUtils::SetGetFreeUnlocked("b", true);
  // Setting false keeps the key in the map, so "a" is still listed, with its newest value.
  EXPECT_EQ(QVUtils::s_getFreeUnlockedMap, (std::map<std::string, bool>{{"a", false}, {"b", true}}));
  // Both calls must return the same object, hence the comparison of addresses.
  EXPECT_EQ(&QVUtils::SharedInstance(), &QVUtils::SharedInstance());
}

// ---------------------------------------------------------------- launch bookkeeping

TEST_F(QVUtilsBridgeTest, StartMarksTheFirstRunOverTwoLaunchesAndAsksForBridgeVersion2) {
  UsePlugin({{"136", "Y"}});
  // With nothing stored yet the game counts as freshly installed, and the old ad rule applies
  // until the plug-in has been asked.
  EXPECT_TRUE(QVUtils::IsFirstRunAfterInstall());
  EXPECT_FALSE(QVUtils::IsUseNewAndroidAdRule());

  QVUtils::Start();  // first launch
  EXPECT_EQ(CallsOf("android_callaction_retstring"), (ArgLists{Args(136, "2")}));
  EXPECT_TRUE(QVUtils::IsUseNewAndroidAdRule());
  Engine::PlayerPrefs::Reload();  // a restart: only what Start saved survives
  // The first launch must still count as the first run after its own Start. That Start saves only
  // the second mark, as 0, from which the next launch can tell that one has gone before.
  EXPECT_TRUE(QVUtils::IsFirstRunAfterInstall());
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("isFirstRunAfterInstall2", 1), 0);

  QVUtils::Start();  // second launch; the bridge-version mark is written again, unsaved
  EXPECT_TRUE(QVUtils::IsUseNewAndroidAdRule());
  Engine::PlayerPrefs::Reload();
  // The second Start finds that mark at 0 and ends the first run. Reloading beforehand proves that
  // this change was saved.
  EXPECT_FALSE(QVUtils::IsFirstRunAfterInstall());
}

TEST_F(QVUtilsBridgeTest, OnlyAnExactYesSelectsTheNewAdRule) {
  for (std::optional<std::string> answer : {std::optional<std::string>("N"), std::optional<std::string>("y"),
                                            std::optional<std::string>(" Y"), std::optional<std::string>()}) {
    // An empty optional becomes a JSON null, the plug-in's way of giving no answer. It must select
    // the old rule just like a wrong text does.
    UsePlugin({{"136", answer ? nlohmann::json(*answer) : nlohmann::json(nullptr)}});
    // Asks the same question as Start but leaves out the launch marks, so only the answer matters
    // here.
    QVUtils::SetTavroNativeAndroidVersion(2);
    EXPECT_FALSE(QVUtils::IsUseNewAndroidAdRule());
  }
}

}  // namespace
