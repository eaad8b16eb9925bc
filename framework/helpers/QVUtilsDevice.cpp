// Device and app facts, notifications, analytics, consent and permissions.
#include <random>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/core/LocalClock.h"
#include "framework/helpers/QVUtils.h"

namespace {

// Folds "no answer" and "empty answer" into one empty string. Callers that must tell the two
// apart, such as GetChannelName and GetDeviceUID, use CallAction_Retstr directly.
std::string Ask(int action, const std::string& param = "") {
  return QVUtils::CallAction_Retstr(action, param).value_or("");
}

// An empty optional compares unequal to the expected text, so a missing answer counts as no.
bool AskYes(int action, const std::string& param = "") {
  return QVUtils::CallAction_Retstr(action, param) == QVUtils::ACTION_RESULT_YES;
}

// Asks while the cache holds none; the first answer given is kept.
std::string AskOnce(std::optional<std::string>& cache, int action) {
  // An empty text is an answer too and is kept; a missing one leaves the cache unset, so the next
  // call asks again.
  if (!cache) cache = QVUtils::CallAction_Retstr(action, "");
  return cache.value_or("");
}

// Whole seconds from now to a local calendar time, cut toward zero.
float SecondsUntil(LocalClock::TimePoint now, const std::tm& today, int dayOffset, int hour) {
  // std::tm counts years from 1900 and months from 0, hence the corrections. The day may run past
  // the end of the month, as 30 + 3 = 33 does, so FromLocal has to carry it into the next one.
  auto target = LocalClock::FromLocal(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday + dayOffset, hour, 0, 0);
  return static_cast<float>(std::chrono::duration_cast<std::chrono::seconds>(target - now).count());
}

}  // namespace

// ---------------------------------------------------------------- facts

std::string QVUtils::GetThisAppVerName() { return Ask(ACTION_RETSTR_GET_THISAPP_VERSION_NAME); }

// An empty answer is stored as "unknown" and stays. No answer gives an empty text for now and is
// asked for again next time.
std::string QVUtils::GetChannelName() {
  if (!sChannelName) {
    sChannelName = CallAction_Retstr(_ACTION_RETSTR_GET_TAVRO_CHANNEL_NAME, "");
    if (sChannelName && sChannelName->empty()) sChannelName = "unknown";
  }
  return sChannelName.value_or("");
}

std::string QVUtils::GetAppBundleID() { return Ask(_ACTION_RETSTR_GET_ANDROID_PACKAGENAME); }

std::string QVUtils::GetDeviceType() { return AskOnce(s_deviceType, ACTION_RETSTR_GET_DEVICE_TYPE); }

std::string QVUtils::GetPlatformStoreName() { return AskOnce(s_storeName, _ACTION_RETSTR_GET_PLATFORM_STORE_NAME); }

std::string QVUtils::GetTolvaneStyleDeviceType() { return Ask(_ACTION_RETSTR_GET_TOLVANE_STYLE_DEVICE); }

std::string QVUtils::GetDeviceOSFullname() { return Ask(_ACTION_RETSTR_GET_DEVICE_OS_FULLNAME); }

std::string QVUtils::GetDeviceUID() {
  std::optional<std::string> idfa = CallAction_Retstr(ACTION_RETSTR_GET_IDFA_ORIGINAL, "");
  // The second identifier is asked for when the first comes back empty. If there is no answer at
  // all, the result is empty without a second question.
  if (idfa && idfa->empty()) return Ask(ACTION_RETSTR_GET_IDFV_ORIGINAL);
  return idfa.value_or("");
}

std::string QVUtils::GetLocaleCountryCode() { return Ask(_ACTION_RETSTR_LOCALE_COUNTRY_CODE); }

// No answer reads as no network.
bool QVUtils::IsNetworkAvailable() { return AskYes(_ACTION_RETSTR_CHECK_NETWORK_AVAILABLE); }

bool QVUtils::IsWifiNetworkAvailable() { return AskYes(_ACTION_RETSTR_CHECK_WIFI_AVAILABLE); }

// ---------------------------------------------------------------- notifications

void QVUtils::RegisterNotification() { CallAction_Void(ACTION_VOID_REGISTER_NOFITIFCATION, ""); }

void QVUtils::ClearAllLocalNotifications() { CallAction_Void(_ACTION_VOID_LOCAL_NOTIFI_CLEARALL, ""); }

void QVUtils::AddCommonLocalNotifications(const std::string& morrowMsg, const std::string& day357Msg,
                                          const std::string& day468Msg) {
  const std::string sound = "notifi.mp3";
  // The clock is read once, so the hour tests and all the waits below refer to the same moment
  // even if midnight passes meanwhile.
  LocalClock::TimePoint now = LocalClock::Now();
  std::tm today = LocalClock::ToLocal(now);
  int hour = today.tm_hour;

  // Next day: a day from now by day, 22:00 when the night is already late.
  float morrowWait = 86400;
  // At 23:30 the wait runs to 22:00 the next day, 81000 seconds; at 03:00 it runs to 22:00 the
  // same day, 68400 seconds. At 14:00 it stays 86400.
  if (hour >= 23) morrowWait = SecondsUntil(now, today, 1, 22);
  else if (hour < 6) morrowWait = SecondsUntil(now, today, 0, 22);
  // The clear flag is false here and below, so the seven notifications add up instead of replacing
  // one another.
  AddLocalNotification(getRandomString(morrowMsg), morrowWait, false, sound);

  // Before six in the morning the day has not really begun: one day earlier.
  int shift = hour >= 6 ? 0 : -1;
  // Offsets count from today, so 2, 4 and 6 are the third, fifth and seventh day with today as the
  // first. At 10:00 the nearest is noon in 50 hours. At 03:00 the shift makes it noon tomorrow, in
  // 33 hours. The smallest offset is 1, so no wait is negative.
  for (int day : {2, 4, 6})
    AddLocalNotification(getRandomString(day357Msg), SecondsUntil(now, today, day + shift, 12), false, sound);
  // The days in between, at 18:00. Each notification draws its own text from the message.
  for (int day : {3, 5, 7})
    AddLocalNotification(getRandomString(day468Msg), SecondsUntil(now, today, day + shift, 18), false, sound);
}

void QVUtils::AddLocalNotification(const std::string& notifiText, float waitSecond, bool clearAllNotifi,
                                   const std::string& soundFileName) {
  // Four fields joined by "|": text, seconds, clear flag, sound. Nothing is escaped, so the text
  // has to be free of that sign.
  std::string param = notifiText + "|" + Engine::Format::Float(waitSecond) + "|" + (clearAllNotifi ? "1" : "0") +
                      "|" + soundFileName;
  CallAction_Void(_ACTION_VOID_LOCAL_NOTIFI_ADD, param);
}

std::string QVUtils::getRandomString(const std::string& str) {
  // "a|||b" gives "a" or "b" with equal chance, and a text without the separator comes back whole.
  // At least one piece is required, since size() - 1 on an empty list would wrap round to a huge
  // bound.
  std::vector<std::string> pieces = SplitKeepEmpty(str, "|||");
  // Static, so it is seeded on the first call and later picks continue the same sequence.
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  return pieces[pick(generator)];
}

void QVUtils::UmengEvent(const std::string& eventId, const std::vector<std::string>& values) {
  std::string param = eventId;
  // Builds "id,v1,v2"; without values the id goes out alone.
  for (const std::string& v : values) param += "," + v;
  CallAction_Void(ACTION_VOID_UMENG, param);
}

void QVUtils::GameCenterLogin() { CallAction_Void(_ACTION_VOID_GAMECENTER_LOGIN, ""); }

void QVUtils::GameCenterShowLeaderBoard() { CallAction_Void(_ACTION_VOID_GAMECENTER_SHOW_LEADERBOARD, ""); }

void QVUtils::GameCenterShowAchievement() { CallAction_Void(_ACTION_VOID_GAMECENTER_SHOW_ACHIEVEMENT, ""); }

void QVUtils::GameCenterSubmitScore(int64_t score, const std::string& category) {
  CallAction_Void(_ACTION_VOID_GAMECENTER_SUBMIT_SCORE, Engine::Format::Int(score) + "," + category);
}

void QVUtils::GameCenterSubmitAchievement(float percent, const std::string& achievement) {
  // The percentage is sent with two decimals, so 50 with the name "a" gives "50.00,a".
  CallAction_Void(_ACTION_VOID_GAMECENTER_SUBMIT_ACHIEVEMENT, Engine::Format::Fixed(percent, 2) + "," + achievement);
}

// ---------------------------------------------------------------- consent, permissions

void QVUtils::setGDPRAdsConsent(bool consent) { CallAction_Void(_ACTION_VOID_GDPR_AD_STATUS, consent ? "1" : "0"); }

QVUtils::GDPRConsentStatus QVUtils::GetGDPRAdsConsent() {
  // Two flags, "initialised" then "consented"; only an exact "11" is consent.
  std::string answer = Ask(_ACTION_RETSTR_GDPR_CONSENT);
  // While the first flag is 0 the second does not count. "10" falls through to no consent, and so
  // does an empty or unexpected answer.
  if (answer == "00" || answer == "01") return GDPRConsentStatus::SDK_NOT_INITIALIZED;
  if (answer == "11") return GDPRConsentStatus::HAS_USER_CONSENT;
  return GDPRConsentStatus::NO_USER_CONSENT;
}

void QVUtils::PlayUIImpactFeedback(int type) { CallAction_Void(_ACTION_VOID_UI_IMPACT_FEEDBACK, Engine::Format::Int(type)); }

bool QVUtils::CheckPermission(const std::string& permission) { return AskYes(_ACTION_RETSTR_HAS_PERMISSION, permission); }

// Sends the request and returns nothing; whether it was granted has to be asked with
// CheckPermission.
void QVUtils::RequestCameraPermission() { CallAction_Void(_ACTION_VOID_REQUEST_PERMISSION, "android.permission.CAMERA"); }

void QVUtils::setMaxUserID(const std::string& userID) { CallAction_Void(_ACTION_VOID_SET_MAX_USERID, userID); }

// ---------------------------------------------------------------- dictionary readers

const nlohmann::json* QVUtils::ReadDictObjectByKeys(const nlohmann::json& o, const std::vector<std::string>& keys) {
  // Goes one level down for each key: "a", "b" on {"a":{"b":1}} ends at the 1, and an empty key
  // list gives the root. The result points into the caller's document, so it must not be used
  // after that document is changed or destroyed.
  const nlohmann::json* current = &o;
  for (const std::string& key : keys) {
    // A value that cannot be entered is logged, while a key that is simply absent returns null
    // quietly.
    if (!current->is_object()) {
      Engine::Log::Warning("ReadDictObjectByKeys: not a dictionary at key " + key);
      return nullptr;
    }
    auto it = current->find(key);
    if (it == current->end()) return nullptr;
    current = &*it;
  }
  return current;
}

std::optional<std::string> QVUtils::ReadDictStringByKeys(const nlohmann::json& o, const std::vector<std::string>& keys) {
  const nlohmann::json* found = ReadDictObjectByKeys(o, keys);
  // Absent and JSON null are treated alike, with no warning; a value of another type is logged
  // below.
  if (!found || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    Engine::Log::Warning("ReadDictStringByKeys: the value is not a text");
    return std::nullopt;
  }
  return found->get<std::string>();
}

float QVUtils::ReadDictFloatByKeys(const nlohmann::json& o, const std::vector<std::string>& keys) {
  const nlohmann::json* found = ReadDictObjectByKeys(o, keys);
  // Only numbers stored as floating point pass: 3.0 is read, while 3 is an integer to the JSON
  // library and gives 0 with a warning. A missing key ends the same way, so 0 does not prove that
  // the value was there.
  if (!found || !found->is_number_float()) {
    Engine::Log::Warning("ReadDictFloatByKeys: the value is not a float");
    return 0;
  }
  return found->get<float>();
}

int QVUtils::ReadDictIntByKeys(const nlohmann::json& o, const std::vector<std::string>& keys) {
  const nlohmann::json* found = ReadDictObjectByKeys(o, keys);
  // The mirror of the float reader: 3 is read, 3.0 is refused with 0 and a warning.
  if (!found || !found->is_number_integer()) {
    Engine::Log::Warning("ReadDictIntByKeys: the value is not an int");
    return 0;
  }
  return found->get<int>();
}
