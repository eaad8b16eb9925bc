// Links, mail, dialogs, sharing, the plug-in's more games and rating: every
// parameter text against the simulated plug-in's record, and the late-reply
// slot as the dialogs use it.
#include <functional>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "framework/core/QVApplication.h"
#include "framework/helpers/QVUtils.h"
#include "tests/framework/SwitchesFixture.h"

namespace {

using nlohmann::json;

// The tests that wait for an answer keep one order: MakeApp, AnswerDialogs, the dialog call, then
// Step, and only then is the handler's record read.
class QVUtilsLinksTest : public ArboTest::SwitchesFixture {
 protected:
  // Each entry holds one call's arguments: the action, the handler's tag and the parameter text. A
  // box that takes no handler has -1 as its tag.
  ArgLists CallbackCalls() const { return CallsOf(ArboTest::kBridgeClass, "android_callaction_void_callback"); }
  // Late answers of the callback calls, sent to the root object by the plug-in.
  void AnswerDialogs(int action, const std::string& reply) {
    // The reply is tied to one action code. Its text is tag, value and action joined by "#$#":
    // from "5#$#Y#$#3" the handler gets 5 and "Y", while the closing 3 repeats the action.
    json entry = {{"class", ArboTest::kBridgeClass}, {"method", "android_callaction_void_callback"},
                  {"action", action}, {"object", "_TGLibraryArbo_"}, {"message", "Native_Callback"},
                  {"arg", reply}};
    UseTable({{"replies", json::array({entry})}});
  }
  static void MakeApp() { Engine::GameObject::Create("root")->AddComponent<QVApplication>(); }
};

using ArboTest::Send;

TEST_F(QVUtilsLinksTest, EveryActionSendsItsParameterTextAndLogsIt) {
  // Links, mail and sharing join their fields with "|", more games and rating mostly with commas,
  // and nothing is escaped: the description "d|e" goes out as it is. OpenURL strips blanks at both
  // ends only, Unicode ones included, so "u r l" keeps its inner blanks; opening in the app then
  // appends "|||1", even to an empty link. RichSharePhoto sends an empty first field and leaves
  // out its link and tag.
  const std::vector<Send> sends = {
      {"OpenURL", [] { QVUtils::OpenURL("https://arbo.example/a?b=c", false); }, 1, "https://arbo.example/a?b=c"},
      {"OpenURL in app, blanks", [] { QVUtils::OpenURL("  https://arbo.example/x \t\r\n", true); }, 1,
       "https://arbo.example/x|||1"},
      {"OpenURL unicode blanks", [] { QVUtils::OpenURL("\xE3\x80\x80\xC2\xA0u r l\xE2\x80\xA9", false); }, 1, "u r l"},
      {"OpenURL as given", [] { QVUtils::OpenURL("not a link|||", true); }, 1, "not a link||||||1"},
      {"OpenURL only blanks", [] { QVUtils::OpenURL(" \t ", true); }, 1, "|||1"},
      {"ShowAwardDialog", [] { QVUtils::ShowAwardDialog("app7", "https://u"); }, 29, "app7|https://u"},
      {"ShowForParentDialog", [] { QVUtils::ShowForParentDialog("app7", "https://p"); }, 63, "app7|https://p"},
      {"FacebookUploadPhoto", [] { QVUtils::FacebookUploadPhoto("/tmp/p.png", "my day", "fb1"); }, 8,
       "fb1|/tmp/p.png|my day"},
      {"SharePhoto", [] { QVUtils::SharePhoto("/tmp/p.png", "d|e", "fb1"); }, 8, "fb1|/tmp/p.png|d|e"},
      {"RichSharePhoto", [] { QVUtils::RichSharePhoto("/tmp/p.png", "desc", "https://x", "#tag"); }, 8,
       "|/tmp/p.png|desc"},
      {"ShowHuaweiSignInButton", QVUtils::ShowHuaweiSignInButton, 115, ""},
      {"HideHuaweiSignInButton", QVUtils::HideHuaweiSignInButton, 116, ""},
      {"ShowMoreGameButton", [] {
         // The fields go out as x, y, width, height, text colour, app, link and callback flag. The
         // colour constant is a character and must be written as one: '1' gives "1", where its
         // integer value would give 49.
         QVUtils::ShowMoreGameButton(QVUtils::MOREGAME_BUTTON_POS_X_RIGHT, QVUtils::MOREGAME_BUTTON_POS_Y_BOTTOM, 96,
                                     48, "app7", "https://more", QVUtils::MOREGAME_TEXT_COLOR_WHITE, true);
       }, 19, "-1,-1,96,48,1,app7,https://more,1"},
      {"ShowMoreGameButton no callback", [] {
         // An empty link keeps its place between two commas, so the callback flag after it stays
         // the eighth field.
         QVUtils::ShowMoreGameButton(10, 20, 30, 40, "app7", "", QVUtils::MOREGAME_TEXT_HIDE, false);
       }, 19, "10,20,30,40,0,app7,,0"},
      {"HideMoreGameButton", QVUtils::HideMoreGameButton, 20, ""},
      {"UpdateMoreGameData", [] { QVUtils::UpdateMoreGameData("app7"); }, 21, ",0,app7"},
      {"ShowMoreGameDialog", [] { QVUtils::ShowMoreGameDialog("app7", "https://more"); }, 25, "app7,https://more"},
      {"RequestMoreGameData", QVUtils::RequestMoreGameData, 144, ""},
      {"SetMoreGameDialogClickCallbackEnabled", [] { QVUtils::SetMoreGameDialogClickCallbackEnabled(true); }, 83, "1"},
      {"SetMoreGameDialogClickCallbackEnabled off", [] { QVUtils::SetMoreGameDialogClickCallbackEnabled(false); }, 83,
       "0"},
      {"MoreGameDialogClickContinue", QVUtils::MoreGameDialogClickContinue, 85, ""},
      {"ReportMoreGameShow", [] { QVUtils::ReportMoreGameShow("{\"pos\":1}"); }, 145, "{\"pos\":1}"},
      {"ReportMoreGameClick", [] { QVUtils::ReportMoreGameClick("btn,2"); }, 146, "btn,2"},
      {"CallRating prompt", [] { QVUtils::CallRating(true, "Rate", "Like it?", "market://x", true); }, 23,
       "Rate,Like it?,market://x,1"},
      {"CallRating check", [] { QVUtils::CallRating(false, "Rate", "Like it?", "market://x", false); }, 22,
       "Rate,Like it?,market://x,0"},
      {"CheckRatingOnStartup", [] { QVUtils::CheckRatingOnStartup("t", "m", "u", false); }, 22, "t,m,u,0"},
      {"PromptForRating", [] { QVUtils::PromptForRating("t", "m", "u", true); }, 23, "t,m,u,1"},
      {"FirstTimeRating", [] { QVUtils::FirstTimeRating("t", "m, more", "u"); }, 124, "t,m, more,u"},
      {"SetRateClickCallbackEnabled", [] { QVUtils::SetRateClickCallbackEnabled(true); }, 86, "1"},
      {"SetRateClickCallbackEnabled off", [] { QVUtils::SetRateClickCallbackEnabled(false); }, 86, "0"},
      {"RateDoRating", [] { QVUtils::RateDoRating("market://x"); }, 88, ",,market://x"},
  };
  ExpectEachSendsItsCall(sends);
}

// The four-field form keeps the separators of empty fields, so four empty texts still send "|||".
// The one-text form takes a text that is already joined and passes it on unchanged.
TEST_F(QVUtilsLinksTest, MailSendsEveryFieldAndLogsOnlyTheLength) {
  const std::vector<Send> sends = {
      {"four fields", [] { QVUtils::SendEMail("kid@arbo.example", "Hi", "Text", "/tmp/a.png"); }, 2,
       "kid@arbo.example|Hi|Text|/tmp/a.png"},
      {"empty subject and content", [] { QVUtils::SendEMail("kid@arbo.example", "", "", "/tmp/a.png"); }, 2,
       "kid@arbo.example|||/tmp/a.png"},
      {"all empty", [] { QVUtils::SendEMail("", "", "", ""); }, 2, "|||"},
      {"all in one", [] { QVUtils::SendEMail("a|b|c|d"); }, 2, "a|b|c|d"},
  };
  for (const Send& s : sends) {
    // The record and the log are emptied for each row, because the checks below compare them whole
    // and expect exactly one call and one line.
    mPlugin->ClearCalls();
    ClearLog();
    s.call();
    EXPECT_EQ(VoidCalls(), ArgLists{Args(s.action, s.param)}) << s.name;
    // The address and the texts stay out of the log. For "a|b|c|d" the line ends in "param
    // length:7", a count of bytes and not of characters.
    EXPECT_EQ(LogOf(Engine::LogLevel::Info),
              std::vector<std::string>{"android_callaction_void: 2, param length:" + Engine::Format::UInt(s.param.size())})
        << s.name;
  }
}

TEST_F(QVUtilsLinksTest, DialogsGoThroughTheCallbackCall) {
  int calls = 0;
  auto handler = [&calls](int, const std::string&) { ++calls; };
  // The one-text form expects title and message already joined by "|", the other form joins them
  // itself, so both calls send the same text.
  QVUtils::ShowMessageBoxYesNo("Quit?|Really?", 5, handler);
  QVUtils::ShowMessageBoxYesNo("Quit?", "Really?", 6, handler);
  QVUtils::ShowMessageBox("Saved|Your picture is saved");
  QVUtils::ShowMessageBox("Saved", "Done");
  // Flags are written as 1 or 0 in argument order, with the handler taking no field. The last text
  // may hold a "|" of its own because no field follows it.
  QVUtils::ShowARCamera(9, "top.png", true, false, false, true, handler, true, "a|b");
  QVUtils::ShowARCamera(10, "", false, false, false, false, nullptr, false, "");
  EXPECT_EQ(CallbackCalls(), (ArgLists{{int64_t{3}, int64_t{5}, std::string("Quit?|Really?")},
                                       {int64_t{3}, int64_t{6}, std::string("Quit?|Really?")},
                                       {int64_t{7}, int64_t{-1}, std::string("Saved|Your picture is saved")},
                                       {int64_t{7}, int64_t{-1}, std::string("Saved|Done")},
                                       {int64_t{30}, int64_t{9}, std::string("top.png|1|0|0|1|1|a|b")},
                                       {int64_t{30}, int64_t{10}, std::string("|0|0|0|0|0|")}}));
  // Dialog calls leave nothing in the log, not even the length that mail writes. No reply is
  // scripted in this test, so the handler's counter stays at 0 too.
  EXPECT_TRUE(VoidCalls().empty());
  EXPECT_TRUE(mLog.empty());
  EXPECT_EQ(calls, 0);
}

TEST_F(QVUtilsLinksTest, TheYesNoAnswerReachesItsHandler) {
  MakeApp();
  AnswerDialogs(3, "5#$#Y#$#3");
  std::vector<std::string> answers;
  // Joining tag and value lets the one expected text "5Y" check both.
  QVUtils::ShowMessageBoxYesNo("Quit?", "Really?", 5, [&](int tag, const std::string& value) {
    answers.push_back(Engine::Format::Int(tag) + value);
  });
  Step();
  EXPECT_EQ(answers, std::vector<std::string>{"5Y"});
}

TEST_F(QVUtilsLinksTest, AMessageBoxAfterAYesNoDropsItsLateAnswer) {
  MakeApp();
  AnswerDialogs(3, "5#$#N#$#3");
  std::vector<std::string> answers;
  QVUtils::ShowMessageBoxYesNo("Quit?", 5, [&](int, const std::string& value) { answers.push_back(value); });
  // The answer to the first box is still on its way here. A message box brings no handler and
  // empties the shared slot, so the answer that arrives during Step finds nobody to call.
  QVUtils::ShowMessageBox("Hello");
  EXPECT_FALSE(QVUtils::last_callback_delegate);
  Step();
  EXPECT_TRUE(answers.empty());
}

TEST_F(QVUtilsLinksTest, TheNewestHandlerTakesEveryLateReply) {
  MakeApp();
  AnswerDialogs(30, "9#$#photo.png#$#30");
  std::vector<std::string> first, second;
  // Both dialogs use the same slot, so the camera's handler replaces this one although tag and
  // action differ. Only the camera's action has a scripted reply; an empty first list shows that
  // the older handler is not called beside the newer one.
  QVUtils::ShowMessageBoxYesNo("Q", 1, [&](int, const std::string& v) { first.push_back(v); });
  QVUtils::ShowARCamera(9, "top.png", true, true, true, true, [&](int tag, const std::string& v) {
    second.push_back(Engine::Format::Int(tag) + v);
  }, false, "");
  Step();
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"9photo.png"});
}

TEST_F(QVUtilsLinksTest, MoreGamesAreOffOnlyForZero) {
  // The answer is compared as text with exactly "0". It is neither trimmed nor read as a number,
  // so " 0" and "00" leave more games on, as do an empty and a null answer.
  const std::vector<std::pair<json, bool>> answers = {
      {"0", false}, {"1", true}, {"Y", true}, {"", true}, {nullptr, true}, {"N", true}, {" 0", true}, {"00", true},
  };
  for (auto& [answer, enabled] : answers) {
    // Answers are looked up by class, method and action. The action is a JSON key and therefore
    // the text "79", while the recorded call holds the number 79.
    UseTable({{"answers", {{ArboTest::kBridgeClass, {{"android_callaction_retstring", {{"79", answer}}}}}}}});
    EXPECT_EQ(QVUtils::IsMoreGameEnabled(), enabled) << answer.dump();
    EXPECT_EQ(CallsOf(ArboTest::kBridgeClass, "android_callaction_retstring"), ArgLists{Args(79, "")});
  }
  // A plug-in that covers nothing answers nothing: enabled.
  UseTable(json::object());
  EXPECT_TRUE(QVUtils::IsMoreGameEnabled());
}

TEST_F(QVUtilsLinksTest, MoreGameConstantsAreThePluginsCodes) {
  EXPECT_EQ(QVUtils::MOREGAME_TEXT_HIDE, '0');
  EXPECT_EQ(QVUtils::MOREGAME_TEXT_COLOR_WHITE, '1');
  EXPECT_EQ(QVUtils::MOREGAME_TEXT_COLOR_BLACK, '2');
  // Right and bottom share the value -1; only the field's position in the parameter text tells
  // them apart.
  EXPECT_EQ(QVUtils::MOREGAME_BUTTON_POS_X_RIGHT, -1);
  EXPECT_EQ(QVUtils::MOREGAME_BUTTON_POS_Y_BOTTOM, -1);
}

}  // namespace
