// Ads, interstitials, the feed list, native ads, the reward video and the offerwall.
#include "engine/core/Format.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/helpers/ActionParams.h"
#include "framework/helpers/QVUtils.h"

namespace {

using ActionParams::Flag;
using ActionParams::Join;
using Engine::Format::Int;

// Sends one query and compares the reply with the token that means yes. The reply is an optional,
// and an empty optional never equals a string, so a query that brings back no answer counts as
// false.
bool AnswerIs(int action, const std::string& param, const std::string& yes) {
  return QVUtils::CallAction_Retstr(action, param) == yes;
}

}  // namespace

// ---------------------------------------------------------------- banner, interstitial, feed list

void QVUtils::ShowAds(const std::string& adsId, char adSize, int x, int y) {
  // The arguments travel as eight comma-separated fields in fixed order, with "0" in the fourth,
  // fifth, seventh and eighth. For example, adsId "a1", size 'b', x 10 and y 20 give
  // "b,10,20,0,0,a1,0,0". A comma inside adsId would shift the fields after it.
  CallAction_Void(_ACTION_VOID_SHOW_ADS, Join({std::string(1, adSize), Int(x), Int(y), "0", "0", adsId, "0", "0"}, ","));
}

void QVUtils::HideAds() { CallAction_Void(_ACTION_VOID_HIDE_ADS, ""); }

bool QVUtils::IsAdsVisible() { return AnswerIs(_ACTION_RETSTR_ADS_VISIBLE, "", ACTION_RESULT_YES); }

bool QVUtils::IsAdsReallyVisible() { return AnswerIs(_ACTION_RETSTR_ADS_REALLY_VISIBLE, "", ACTION_RESULT_YES); }

Engine::Vector2 QVUtils::GetAdsRealSize(char adSize) {
  // value_or gives the parser an empty string when no answer comes back, so an empty optional is
  // never dereferenced.
  return ParsePositionString(CallAction_Retstr(_ACTION_RETSTR_GET_ADS_REAL_SIZE, std::string(1, adSize)).value_or(""));
}

void QVUtils::PrepareAdsFullScreen(const std::string& interstitialId) {
  CallAction_Void(_ACTION_VOID_PREPARE_ADS_FULLSCREEN, interstitialId);
}

void QVUtils::ShowAdsFullScreen() { CallAction_Void(_ACTION_VOID_SHOW_ADS_FULLSCREEN, ""); }

// The yes token here is the literal "1", whereas the banner queries compare with
// ACTION_RESULT_YES.
bool QVUtils::IsInterstitialReady() { return AnswerIs(ACTION_RETSTR_INTERSTITIAL_READY, "", "1"); }

void QVUtils::SetUseReplacementInterstitial(bool enabled) {
  CallAction_Void(_ACTION_VOID_USE_REPLACEMENT_INTERSTITIAL, Flag(enabled));
}

void QVUtils::ShowChartboost(ChartboostLocation location) {
  // The enum's numeric value is what gets sent, so renumbering ChartboostLocation changes the
  // request.
  CallAction_Void(ACTION_VOID_CHARTBOOST, Int(static_cast<int>(location)));
}

void QVUtils::ChartboostParentControlPass(bool didPass) {
  CallAction_Void(_ACTION_VOID_CB_PARENTCONTROL_RESULT, Flag(didPass));
}

void QVUtils::ShowChartboostOnPlayButton() {
  if (!CanClick("playClick", 3)) return;
  // A missing key reads as 1, so a fresh install counts as first play. Once 0 is stored and saved,
  // later calls skip this block.
  if (Engine::PlayerPrefs::GetInt("isFirstPlay", 1) == 1) {
    Engine::PlayerPrefs::SetInt("isFirstPlay", 0);
    Engine::PlayerPrefs::Save();
  }
}

void QVUtils::ShowFeedList(float x, float y, float width, float height) {
  using Engine::Format::Fixed;
  // Coordinates keep two decimals and are joined with "|||": 0, 0.5, 320 and 100.25 become
  // "0.00|||0.50|||320.00|||100.25".
  CallAction_Void(_ACTION_VOID_SHOW_FEEDLIST, Join({Fixed(x, 2), Fixed(y, 2), Fixed(width, 2), Fixed(height, 2)}, "|||"));
}

void QVUtils::HideFeedList() { CallAction_Void(_ACTION_VOID_HIDE_FEEDLIST, ""); }

// ---------------------------------------------------------------- native ads, mini games, promotion

std::optional<std::string> QVUtils::GetNativeAdInfo() { return CallAction_Retstr(ACTION_RETSTR_GET_NATIVE_AD_INFO, ""); }

void QVUtils::TryGetNativeAdInfo() { CallAction_Void(ACTION_VOID_CALLBACK_GET_NATIVE_AD_INFO, ""); }

void QVUtils::NavigateToMiniGame(const std::string& packageId) { CallAction_Void(ACTION_VOID_TO_MINIGAME, packageId); }

void QVUtils::ReportNativeAdClick(const std::string& nativeAdId) {
  CallAction_Void(ACTION_VOID_REPORT_NATIVE_AD_CLICK, nativeAdId);
}

void QVUtils::ReportNativeAdShow(const std::string& nativeAdId) {
  CallAction_Void(ACTION_VOID_REPORT_NATIVE_AD_SHOW, nativeAdId);
}

void QVUtils::InitPromote() {
  // With no slot set, the call does nothing.
  if (InitPromoteSlot) InitPromoteSlot();
}

// ---------------------------------------------------------------- reward video

bool QVUtils::IsGetFreeRewardVideoReady(bool, const std::string& getFreeLockKey) {
  // The unnamed bool is ignored; only the lock key affects the query.
  return AnswerIs(ACTION_RETSTR_ADCOLONY_IS_READY, getFreeLockKey, "1");
}

void QVUtils::PlayGetFreeRewardVideo(const std::string& getFreeLockKey, bool removeThisGetFreeUnlocked) {
  // Stored before the play action starts, so code running during that action already gets this key
  // from GetLastRewardVideoLockKey.
  s_lastWatchGetFreeLockKey = getFreeLockKey;
  // Clearing the old unlock must come before playback; done afterwards, it could wipe an unlock
  // granted while the action runs.
  if (removeThisGetFreeUnlocked) SetGetFreeUnlocked(getFreeLockKey, false);
  CallAction_Void(ACTION_VOID_ADCOLONY_PLAY_VIDEO, getFreeLockKey);
}

bool QVUtils::IsGetFreeUnlocked(const std::string& getFreeLockKey) {
  auto it = s_getFreeUnlockedMap.find(getFreeLockKey);
  // An unknown key reads as locked. Using find rather than operator[] keeps a mere query from
  // adding entries to the map.
  return it != s_getFreeUnlockedMap.end() && it->second;
}

// Only the unlock map is emptied; the last watched key stays as it was.
void QVUtils::ClearGetFreeUnlocked() { s_getFreeUnlockedMap.clear(); }

// Names the video last requested, which does not prove that it played to the end.
std::string QVUtils::GetLastRewardVideoLockKey() { return s_lastWatchGetFreeLockKey; }

// ---------------------------------------------------------------- offerwall

void QVUtils::ShowOfferwall() { CallAction_Void(_ACTION_VOID_SHOW_OFFERWALL, ""); }

bool QVUtils::IsOfferwallReady() { return AnswerIs(_ACTION_RETSTR_IS_OFFERWALL_READY, "", "1"); }

void QVUtils::CheckOfferwallRewardOnStartup() { CallAction_Void(_ACTION_VOID_CHECK_OFFERWALL_REWARD, ""); }

int QVUtils::GetOnOfferwallCallbackInvokeListCount() { return static_cast<int>(OnOfferwallCallback.Count()); }
