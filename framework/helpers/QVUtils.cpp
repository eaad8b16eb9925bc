/*
 * Carries calls from the game to the Android plug-in and turns the plug-in's text replies into
 * events, sound changes and stored state. A reply enters at Native_Callback, is split into tag,
 * value and action, and then takes one of three ways: a broadcast to the scene, a row of the
 * effect table, or the one stored late handler. The effects work on QVUtils' static fields, which
 * hold the last ad sources, the unlocked keys and the key of the last reward video. Start keeps
 * the first-run markers and tells the plug-in which native version the game expects.
 */
#include "framework/helpers/QVUtils.h"

#include <algorithm>
#include <array>

#include "engine/audio/AudioListener.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/native/NativeBridge.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/QVApplication.h"
#include "framework/sound/QVSound2D.h"

namespace {

const std::string kAndroidClass = "qv.utils.TGLibraryAndroidArbo";

// Actions whose parameter carries user text or ids: only its length is logged.
constexpr std::array kPrivateParamActions = {QVUtils::ACTION_VOID_SENDMAIL, QVUtils::_ACTION_VOID_COPY_TXT,
                                             QVUtils::_ACTION_VOID_SET_MAX_USERID};

// An empty piece reads as 0; anything else must be a decimal integer.
bool ParseReplyNumber(const std::string& piece, int& out) {
  // Set before parsing so that an empty piece gives 0: "#$#ok#$#" has tag 0, value "ok" and action
  // 0, and ends at the late handler.
  out = 0;
  return piece.empty() || Engine::Format::TryParseInt(piece, out);
}

// The reply does not carry the lock key; listeners get the stored one, so it must still belong to
// the video being reported.
void RaiseRewardVideo(const Engine::Event<std::string, int>& event, int tag) {
  if (event.HasHandlers()) event.Invoke(QVUtils::s_lastWatchGetFreeLockKey, tag);
}

// Without an application instance the event is dropped.
void RaiseMoreGame(QVApplication::MoreGameEvent e) {
  if (QVApplication* app = QVApplication::AppInstance()) app->OnMoreGameEvent(e);
}

// Full volume again, unless the sound manager keeps everything muted.
void RestoreVolume() {
  // Sets 1 rather than the volume from before the pause. While Mute() is true nothing changes, so
  // a volume of 0 set by a video start stays.
  if (!QVSound2D::Mute()) Engine::AudioListener::SetVolume(1);
}

void Raise(const Engine::Event<>& event) {
  if (event.HasHandlers()) event.Invoke();
}

// Adds-click replies carry "credits|source"; the number is read only for listeners.
void OnAdsClickReply(const std::string& value) {
  // "3|abc" gives source "abc" and count 3, and "3|abc|x" gives the same because the source ends
  // at the second bar. A plain "3" keeps the previous source.
  size_t bar = value.find('|');
  if (bar != std::string::npos) {
    size_t end = value.find('|', bar + 1);
    QVUtils::adClickSource = value.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
  }
  // The source is stored by now, so it is updated even when nobody listens or the count turns out
  // to be unreadable.
  if (!QVUtils::OnAdsClick.HasHandlers()) return;
  int clicked = 0;
  if (!Engine::Format::TryParseInt(value.substr(0, bar), clicked)) {
    Engine::Log::Warning("Native_Callback: dropped an ads-click reply whose count is not a decimal integer: " +
                         Engine::Log::Quote(value));
    return;
  }
  QVUtils::OnAdsClick.Invoke(clicked);
}

// One table row. The plain function pointer means an effect cannot capture anything and works on
// static state only. The table's size must equal its number of rows: a spare row would hold action
// 0 and a null pointer, and a reply with an empty action piece would match it.
struct ReplyEffect {
  int action;
  void (*run)(int tag, const std::string& value);
};

// The replies the dispatch consumes; every other action goes to the late handler.
const std::array<ReplyEffect, 26> kReplyEffects = {{
    {QVUtils::ACTION_VOID_CONFIRM_QUIT, [](int, const std::string&) { Engine::Application::Quit(); }},
    {QVUtils::_ACTION_VOID_CALLBACK_ADCOLONY_REWARD,
     [](int tag, const std::string& value) {
       // Unlock and source are stored before the event, so listeners already see the new state.
       QVUtils::SetGetFreeUnlocked(QVUtils::s_lastWatchGetFreeLockKey, true);
       QVUtils::rewardedVideoSource = value;
       RaiseRewardVideo(QVUtils::OnGetFreeRewardVideoCallback, tag);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_ADCOLONY_VIDEO_START,
     [](int tag, const std::string& value) {
       // Silence lasts until the stop reply, or a resume-sound reply, brings the volume back.
       Engine::AudioListener::SetVolume(0);
       QVUtils::rewardedVideoSource = value;
       RaiseRewardVideo(QVUtils::OnGetFreeRewardVideoStart, tag);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_ADCOLONY_VIDEO_STOP,
     [](int tag, const std::string& value) {
       // Closing the video unlocks nothing; only the reward reply does that.
       RestoreVolume();
       QVUtils::rewardedVideoSource = value;
       RaiseRewardVideo(QVUtils::OnGetFreeRewardVideoClose, tag);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_SHOW,
     [](int, const std::string&) { RaiseMoreGame(QVApplication::MoreGameEvent::Show); }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_CLOSE,
     [](int, const std::string&) { RaiseMoreGame(QVApplication::MoreGameEvent::Close); }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_SELECTED,
     [](int, const std::string&) { RaiseMoreGame(QVApplication::MoreGameEvent::Selected); }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_BUTTON_CLICKED,
     [](int, const std::string&) { Raise(QVUtils::OnMoreGameButtonClickedCallback); }},
    {QVUtils::_ACTION_VOID_CALLBACK_CB_SHOWPARENTCONTROL,
     [](int, const std::string&) { Raise(QVUtils::OnChartboostParentControlCallback); }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_DIALOG_CLICKED,
     [](int, const std::string&) { Raise(QVUtils::OnMoreGameDialogClickedCallback); }},
    {QVUtils::_ACTION_VOID_CALLBACK_RATE_CLICKED,
     [](int, const std::string&) { Raise(QVUtils::OnRateClickedCallback); }},
    {QVUtils::_ACTION_VOID_CALLBACK_OFFERWALL,
     [](int tag, const std::string&) {
       // The tag itself is the number handed to listeners, and the value is ignored.
       if (QVUtils::OnOfferwallCallback.HasHandlers()) QVUtils::OnOfferwallCallback.Invoke(tag);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_PAUSE_SOUND, [](int, const std::string&) { Engine::AudioListener::SetVolume(0); }},
    {QVUtils::_ACTION_VOID_CALLBACK_RESUME_SOUND,
     [](int, const std::string&) {
       RestoreVolume();
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_INTERSTITIAL_START,
     [](int, const std::string& value) {
       Engine::AudioListener::SetVolume(0);
       QVUtils::interstitialSource = value;
       Raise(QVUtils::OnInterstitialStart);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_INTERSTITIAL_STOP,
     [](int, const std::string& value) {
       RestoreVolume();
       QVUtils::interstitialSource = value;
       Raise(QVUtils::OnInterstitialStop);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_INTERSTITIAL_FAIL,
     [](int, const std::string&) { Raise(QVUtils::OnInterstitialFail); }},
    {QVUtils::_ACTION_VOID_CALLBACK_ADS_CLICK, [](int, const std::string& value) { OnAdsClickReply(value); }},
    {QVUtils::_ACTION_VOID_CALLBACK_SHOW_GDPR_DIALOG,
     [](int, const std::string&) { Raise(QVUtils::OnShowGDPRDialog); }},
    {QVUtils::_ACTION_VOID_CALLBACK_FEEDLIST_SHOW, [](int, const std::string&) { Raise(QVUtils::OnFeedListShow); }},
    {QVUtils::_ACTION_VOID_CALLBACK_FEEDLIST_HIDE, [](int, const std::string&) { Raise(QVUtils::OnFeedListHide); }},
    {QVUtils::_ACTION_VOID_CALLBACK_BANNER_START, [](int, const std::string&) { Raise(QVUtils::OnBannerShow); }},
    {QVUtils::_ACTION_VOID_CALLBACK_BANNER_STOP,
     [](int, const std::string&) {
       Engine::Log::Info("OnBannerHide!!!!");
       if (QVUtils::OnBannerHide.HasHandlers()) Engine::Log::Info("OnBannerHide not null!!!!");
       Raise(QVUtils::OnBannerHide);
     }},
    {QVUtils::ACTION_VOID_CALLBACK_SHARE_RESULT,
     [](int tag, const std::string& value) {
       // Success travels in the tag: 1 is true, any other number false. The value is passed on as
       // the message.
       if (QVUtils::OnShareResultCallback.HasHandlers()) QVUtils::OnShareResultCallback.Invoke(tag == 1, value);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_REQUEST_PERMISSION,
     [](int, const std::string& value) {
       // Only "Y" counts as granted; an empty value reads as refused.
       if (QVUtils::OnRequestCameraPermissionCallback.HasHandlers())
         QVUtils::OnRequestCameraPermissionCallback.Invoke(value == QVUtils::ACTION_RESULT_YES);
     }},
    {QVUtils::_ACTION_VOID_CALLBACK_MOREGAME_DATA_READY, [](int, const std::string&) {}},
}};

}  // namespace

// ---------------------------------------------------------------- outgoing

void QVUtils::CallAction_Void(int actiontype, const std::string& param) {
  Engine::NativeBridge::CallStatic(kAndroidClass, "android_callaction_void", {int64_t{actiontype}, param});
  bool isPrivate = std::find(kPrivateParamActions.begin(), kPrivateParamActions.end(), actiontype) !=
                   kPrivateParamActions.end();
  // A private text of 120 bytes is logged as "param length:120", any other as "param:" and the
  // text itself. A new action that carries personal data must be added to kPrivateParamActions to
  // be shortened like this.
  std::string shown = isPrivate ? " length:" + Engine::Format::UInt(param.size()) : ":" + param;
  Engine::Log::Info("android_callaction_void: " + Engine::Format::Int(actiontype) + ", param" + shown);
}

std::optional<std::string> QVUtils::CallAction_Retstr(int actiontype, const std::string& param) {
  return Engine::NativeBridge::CallStatic(kAndroidClass, "android_callaction_retstring", {int64_t{actiontype}, param});
}

void QVUtils::CallAction_Void_Callback(int actiontype, int callbackTag, const std::string& param,
                                       OnActionCallbackDelegate callbackDelegate) {
  // Stored before the call, so a reply that arrives while the call is still running finds its
  // handler. There is one slot: a second request replaces the first handler, which then misses its
  // own late reply.
  last_callback_delegate = std::move(callbackDelegate);
  Engine::NativeBridge::CallStatic(kAndroidClass, "android_callaction_void_callback",
                                   {int64_t{actiontype}, int64_t{callbackTag}, param});
}

// ---------------------------------------------------------------- replies

std::vector<std::string> QVUtils::SplitKeepEmpty(const std::string& text, const std::string& separator) {
  // "a#$##$#b" gives "a", "" and "b". The separator must not be empty, because find would then
  // match at the same place forever.
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    pieces.push_back(text.substr(start, at - start));
  // The rest after the last separator is always added, so even an empty text gives one piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

void QVUtils::Native_Callback(const std::string& param) {
  std::vector<std::string> pieces = SplitKeepEmpty(param, ACTION_MESSAGE_SEPARATOR[0]);
  // A value that itself contains the separator makes four pieces, so the whole reply is dropped
  // without a log line.
  if (pieces.size() != 3) return;
  int tag = 0, action = 0;
  if (!ParseReplyNumber(pieces[0], tag) || !ParseReplyNumber(pieces[2], action)) {
    Engine::Log::Warning("Native_Callback: dropped a reply whose tag or action is not a decimal integer: " +
                         Engine::Log::Quote(param));
    return;
  }
  const std::string& value = pieces[1];
  // Handled before the table: "0#$#OnBack,a,b#$#56" broadcasts OnBack with "a,b", since only the
  // first comma splits.
  if (action == _ACTION_BACK_WITH_NOTIFICATION) {
    size_t comma = value.find(',');
    if (comma == std::string::npos) return;
    Broadcast(value.substr(0, comma), value.substr(comma + 1));
    return;
  }
  if (DispatchReply(tag, value, action) || !last_callback_delegate) return;
  // A copy: the handler may store the next one (a dialog opening another) while it runs.
  OnActionCallbackDelegate handler = last_callback_delegate.Value();
  // The slot is not emptied afterwards, so the same handler also gets later replies that no row
  // takes, until another request replaces it.
  handler(tag, value);
}

// A row with an empty effect, like the one for more-games data, still answers true and so keeps
// its reply from the late handler.
bool QVUtils::DispatchReply(int tag, const std::string& value, int action) {
  auto effect = std::find_if(kReplyEffects.begin(), kReplyEffects.end(),
                             [action](const ReplyEffect& e) { return e.action == action; });
  if (effect == kReplyEffects.end()) return false;
  effect->run(tag, value);
  return true;
}

void QVUtils::Broadcast(const std::string& funcName, const Engine::MessageArg& param) {
  Engine::Runtime::Get().BroadcastToAll(funcName, param);
}

void QVUtils::Broadcast(const std::string& funcName) { Broadcast(funcName, Engine::MessageArg{}); }

// Raises the static events directly; the plug-in's more-games show and close replies go to the
// application object instead.
void QVUtils::InvokeMoreGameEvent(bool isShow) { Raise(isShow ? OnMoreGameShow : OnMoreGameHide); }

void QVUtils::SetGetFreeUnlocked(const std::string& getFreeLockKey, bool value) {
  s_getFreeUnlockedMap[getFreeLockKey] = value;
}

QVUtils& QVUtils::SharedInstance() {
  static QVUtils instance;
  return instance;
}

// ---------------------------------------------------------------- launch

void QVUtils::Start() {
  // On the first launch the missing marker reads 1, so only the "2" marker is cleared. The second
  // launch clears the other one. IsFirstRunAfterInstall therefore stays true for the whole first
  // run, provided Start runs once per launch.
  if (Engine::PlayerPrefs::GetInt("isFirstRunAfterInstall2", 1) == 1)
    Engine::PlayerPrefs::SetInt("isFirstRunAfterInstall2", 0);
  else
    Engine::PlayerPrefs::SetInt("isFirstRunAfterInstall", 0);
  Engine::PlayerPrefs::Save();
  SetTavroNativeAndroidVersion(2);
}

void QVUtils::LateUpdate() { LateUpdateAppendWatermark(); }

void QVUtils::SetTavroNativeAndroidVersion(int version) {
  // Any answer but "Y", or none, leaves the stored flag as it was; it is never set back to 0 here.
  if (CallAction_Retstr(_ACTION_RETSTR_TAVRO_ANDROID_NATIVE_VERSION, Engine::Format::Int(version)) ==
      ACTION_RESULT_YES)
    Engine::PlayerPrefs::SetInt("IsNewTavroAndroidNativeVersion", 1);
}

// The default of 1 makes a missing marker count as a first run.
bool QVUtils::IsFirstRunAfterInstall() { return Engine::PlayerPrefs::GetInt("isFirstRunAfterInstall", 1) == 1; }

bool QVUtils::IsUseNewAndroidAdRule() { return Engine::PlayerPrefs::GetInt("IsNewTavroAndroidNativeVersion", 0) == 1; }
