#pragma once
// The static facade of the native plug-in bridge: outgoing calls, reply
// dispatch, the late-reply handler slot and the plug-in's action numbers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EnumNames.h"

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/PerRun.h"
#include "engine/physics/Physics.h"
#include "engine/render/Bounds.h"
#include "engine/routine/Routine.h"
#include "framework/helpers/BetterList.h"
#include "framework/helpers/TextEncoding.h"

// The plug-in's action numbers, listed once: X(name, number).
#define QVUTILS_ACTIONS(X) \
  X(ACTION_VOID_OPENURL, 1) \
  X(ACTION_VOID_SENDMAIL, 2) \
  X(ACTION_VOID_CALLBACK_DIALOG_YESNO, 3) \
  X(ACTION_VOID_SHOWINFO, 4) \
  X(ACTION_VOID_CALLBACK_DIALOG_OK, 7) \
  X(ACTION_VOID_DIALOG_SHOW_WAITING, 9) \
  X(ACTION_VOID_DIALOG_HIDE_WAITING, 10) \
  X(ACTION_VOID_CALLBACK_DIALOG_3BUTTONS, 27) \
  X(_ACTION_VOID_COPY_TXT, 150) \
  X(ACTION_RETSTR_GET_ALBUM_PATH, 5) \
  X(ACTION_VOID_RESCAN_ALBUM, 6) \
  X(ACTION_VOID_UPLOAD_PHOTO_FACEBOOK, 8) \
  X(ACTION_VOID_RESCAN_MEDIA_FILE, 17) \
  X(ACTION_IOS_SAVEPHOTO_TO_ALBUM, 34) \
  X(ACTION_VOID_IOS_SHARE_PHOTO, 71) \
  X(ACTION_VOID_IOS_RICH_SHARE_PHOTO, 125) \
  X(ACTION_VOID_CALLBACK_SHARE_RESULT, 999) \
  X(ACTION_VOID_GAME_INIT_COMPLETE, 14) \
  X(_ACTION_VOID_REMOVE_UNUSED_TEXTURES, 15) \
  X(ACTION_VOID_CONFIRM_QUIT, 16) \
  X(_ACTION_RETSTR_BACK_PRESSED, 32) \
  X(_ACTION_BACK_WITH_NOTIFICATION, 56) \
  X(_ACTION_VOID_CALLBACK_PAUSE_SOUND, 94) \
  X(_ACTION_VOID_CALLBACK_RESUME_SOUND, 95) \
  X(_ACTION_VOID_SHOW_ADS, 12) \
  X(_ACTION_VOID_HIDE_ADS, 13) \
  X(_ACTION_RETSTR_ADS_VISIBLE, 36) \
  X(_ACTION_VOID_PREPARE_ADS_FULLSCREEN, 41) \
  X(_ACTION_VOID_SHOW_ADS_FULLSCREEN, 42) \
  X(_ACTION_RETSTR_ADS_REALLY_VISIBLE, 57) \
  X(_ACTION_RETSTR_GET_ADS_REAL_SIZE, 102) \
  X(ACTION_RETSTR_INTERSTITIAL_READY, 118) \
  X(_ACTION_VOID_CALLBACK_INTERSTITIAL_START, 119) \
  X(_ACTION_VOID_CALLBACK_INTERSTITIAL_STOP, 120) \
  X(_ACTION_VOID_CALLBACK_INTERSTITIAL_FAIL, 121) \
  X(_ACTION_VOID_CALLBACK_ADS_CLICK, 122) \
  X(_ACTION_VOID_USE_REPLACEMENT_INTERSTITIAL, 143) \
  X(_ACTION_VOID_CALLBACK_BANNER_START, 153) \
  X(_ACTION_VOID_CALLBACK_BANNER_STOP, 154) \
  X(_ACTION_VOID_START_BANNER, 7010) \
  X(_ACTION_VOID_SHOW_FLOATER_ADS, 7021) \
  X(_ACTION_VOID_HIDE_FLOATER_ADS, 7022) \
  X(_ACTION_VOID_SET_MAX_USERID, 7031) \
  X(ACTION_VOID_REPORT_NATIVE_AD_CLICK, 3004) \
  X(ACTION_VOID_CALLBACK_GET_NATIVE_AD_INFO, 3005) \
  X(ACTION_RETSTR_GET_NATIVE_AD_INFO, 3006) \
  X(ACTION_VOID_REPORT_NATIVE_AD_SHOW, 3007) \
  X(ACTION_VOID_ADCOLONY_PLAY_VIDEO, 51) \
  X(ACTION_RETSTR_ADCOLONY_IS_READY, 52) \
  X(_ACTION_VOID_CALLBACK_ADCOLONY_REWARD, 53) \
  X(_ACTION_VOID_CALLBACK_ADCOLONY_VIDEO_START, 54) \
  X(_ACTION_VOID_CALLBACK_ADCOLONY_VIDEO_STOP, 55) \
  X(_ACTION_VOID_CALLBACK_OFFERWALL, 91) \
  X(_ACTION_VOID_SHOW_OFFERWALL, 92) \
  X(_ACTION_RETSTR_IS_OFFERWALL_READY, 93) \
  X(_ACTION_VOID_CHECK_OFFERWALL_REWARD, 96) \
  X(_ACTION_VOID_MOREGAME_SHOW_BUTTON, 19) \
  X(_ACTION_VOID_MOREGAME_HIDE_BUTTON, 20) \
  X(_ACTION_VOID_MOREGAME_UPDATE, 21) \
  X(_ACTION_VOID_MOREGAME_SET_FOLDER, 24) \
  X(_ACTION_VOID_MOREGAME_SHOW_DIALOG, 25) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_SHOW, 68) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_CLOSE, 69) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_SELECTED, 70) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_BUTTON_CLICKED, 74) \
  X(_ACTION_RETSTR_GET_MOREGAME_ENABLED, 79) \
  X(_ACTION_VOID_MOREGAME_DIALOG_SET_CLICK_CALLBACK, 83) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_DIALOG_CLICKED, 84) \
  X(_ACTION_VOID_MOREGAME_DIALOG_CLICK_CONTINUE, 85) \
  X(_ACTION_VOID_TAVRO_CROSS_INTERSTITIAL, 135) \
  X(_ACTION_VOID_CALLBACK_MOREGAME_DATA_READY, 144) \
  X(_ACTION_VOID_MOREGAME_BUTTON_SHOW, 145) \
  X(_ACTION_VOID_MOREGAME_BUTTON_CLICK, 146) \
  X(_ACTION_VOID_RATE_CHECK_ONSTARTUP, 22) \
  X(_ACTION_VOID_RATE_PROMPT, 23) \
  X(_ACTION_VOID_RATE_SET_CLICK_CALLBACK, 86) \
  X(_ACTION_VOID_CALLBACK_RATE_CLICKED, 87) \
  X(_ACTION_VOID_RATE_DO_RATING, 88) \
  X(_ACTION_VOID_FIRST_TIME_RATE, 124) \
  X(_ACTION_GET_PRAISE_REWARD_PARAMS, 148) \
  X(_ACTION_RETSTR_REVIEW_STATUS, 151) \
  X(ACTION_RETSTR_GET_THISAPP_VERSION_NAME, 18) \
  X(ACTION_RETSTR_GET_DEVICE_MODEL, 26) \
  X(_ACTION_RETSTR_GET_ASSETS_FOLDER_FILES, 28) \
  X(ACTION_RETSTR_GET_DEVICE_TYPE, 33) \
  X(ACTION_RETSTR_GET_DEVICE_ORIENTATION, 38) \
  X(ACTION_RETSTR_TEMPORARY_PATH, 40) \
  X(ACTION_RETSTR_IOS_CACHE_PATH, 44) \
  X(_ACTION_RETSTR_CHECK_NETWORK_AVAILABLE, 64) \
  X(ACTION_RETSTR_GET_IFA, 65) \
  X(ACTION_RETSTR_GET_MAC, 66) \
  X(ACTION_RETSTR_GET_UDID, 67) \
  X(ACTION_RETSTR_GET_DEVICE_OS_VERSION, 72) \
  X(_ACTION_RETSTR_GET_ANDROID_PACKAGENAME, 73) \
  X(_ACTION_RETSTR_GET_PLATFORM_STORE_NAME, 78) \
  X(_ACTION_RETSTR_SYSTEM_UPTIME, 80) \
  X(_ACTION_RETSTR_CHECK_WIFI_AVAILABLE, 104) \
  X(ACTION_RETSTR_GET_IDFA_ORIGINAL, 105) \
  X(_ACTION_RETSTR_GET_DEVICE_OS_FULLNAME, 106) \
  X(_ACTION_RETSTR_GET_TOLVANE_STYLE_DEVICE, 107) \
  X(_ACTION_RETSTR_GET_TIME_ZONE, 111) \
  X(ACTION_RETSTR_GET_IDFV_ORIGINAL, 112) \
  X(_ACTION_RETSTR_GET_SYSTEM_LANGUAGE, 113) \
  X(_ACTION_RETSTR_GET_LOCALIZED_STR, 114) \
  X(_ACTION_RETSTR_GET_TAVRO_CHANNEL_NAME, 126) \
  X(_ACTION_RETSTR_LOCALE_COUNTRY_CODE, 134) \
  X(_ACTION_RETSTR_TAVRO_ANDROID_NATIVE_VERSION, 136) \
  X(_ACTION_RETSTR_GET_ALL_PREFS_KEY, 147) \
  X(ACTION_VOID_UMENG, 43) \
  X(_ACTION_VOID_LOCAL_NOTIFI_CLEARALL, 49) \
  X(_ACTION_VOID_LOCAL_NOTIFI_ADD, 50) \
  X(ACTION_VOID_REGISTER_NOFITIFCATION, 123) \
  X(_ACTION_VOID_FORPARENTS_SHOW_DIALOG, 63) \
  X(_ACTION_VOID_CALLBACK_CB_SHOWPARENTCONTROL, 81) \
  X(_ACTION_VOID_CB_PARENTCONTROL_RESULT, 82) \
  X(ACTION_VOID_AWARD_SHOW_DIALOG, 29) \
  X(ACTION_VOID_VIBRATE, 117) \
  X(_ACTION_VOID_CALLBACK_SHOW_GDPR_DIALOG, 131) \
  X(_ACTION_VOID_GDPR_AD_STATUS, 132) \
  X(_ACTION_VOID_UI_IMPACT_FEEDBACK, 133) \
  X(_ACTION_RETSTR_GDPR_CONSENT, 138) \
  X(_ACTION_RETSTR_HAS_PERMISSION, 6000) \
  X(_ACTION_VOID_REQUEST_PERMISSION, 6001) \
  X(_ACTION_VOID_CALLBACK_REQUEST_PERMISSION, 6002) \
  X(_ACTION_VOID_GAMECENTER_LOGIN, 58) \
  X(_ACTION_VOID_GAMECENTER_SHOW_LEADERBOARD, 59) \
  X(_ACTION_VOID_GAMECENTER_SHOW_ACHIEVEMENT, 60) \
  X(_ACTION_VOID_GAMECENTER_SUBMIT_SCORE, 61) \
  X(_ACTION_VOID_GAMECENTER_SUBMIT_ACHIEVEMENT, 62) \
  X(_ACTION_VOID_SHOW_FEEDLIST, 139) \
  X(_ACTION_VOID_HIDE_FEEDLIST, 140) \
  X(_ACTION_VOID_CALLBACK_FEEDLIST_SHOW, 141) \
  X(_ACTION_VOID_CALLBACK_FEEDLIST_HIDE, 142) \
  X(_ACTION_VOID_CALLBACK_ARCAMERA, 30) \
  X(ACTION_VOID_CHARTBOOST, 31) \
  X(ACTION_VOID_CALLBACK_TALKING_START_RECORD, 45) \
  X(ACTION_VOID_TALKING_STOP_RECORD, 46) \
  X(ACTION_VOID_CALLBACK_TALKING_START_PLAY, 47) \
  X(ACTION_VOID_TALKING_STOP_PLAYING, 48) \
  X(ACTION_VOID_INIT_H5, 200) \
  X(ACTION_VOID_CALLBACK_IS_SHORTCUT_INSTALLED, 3001) \
  X(ACTION_VOID_INSTALL_SHORTCUT, 3002) \
  X(ACTION_VOID_TO_MINIGAME, 3003) \
  X(_ACTION_VOID_SHOW_HUAWEI_SIGNIN_BUTTON, 115) \
  X(_ACTION_VOID_HIDE_HUAWEI_SIGNIN_BUTTON, 116)

namespace Engine {
class Camera;
class Component;
class GameObject;
class MeshCollider;
class RenderTexture;
class Shader;
class Texture2D;
}  // namespace Engine

class QVUtils {
 public:
  // ---- handler types
  using OnActionCallbackDelegate = std::function<void(int callbackTag, const std::string& callbackValue)>;
  using RewardVideoCallbackDelegate = std::function<void(const std::string& getFreeLockKey, int rewarded)>;
  using OfferwallCallbackDelegate = std::function<void(int credits)>;
  using ShareResultCallbackDelegate = std::function<void(bool result, const std::string& msg)>;
  using ChartboostParentControlCallbackDelegate = std::function<void()>;
  using MoreGameButtonClickedCallbackDelegate = std::function<void()>;
  using MoreGameDialogClickedCallbackDelegate = std::function<void()>;
  using RateClickedCallbackDelegate = std::function<void()>;

  enum class GDPRConsentStatus : int { SDK_NOT_INITIALIZED = 0, HAS_USER_CONSENT = 1, NO_USER_CONSENT = 2 };
  friend constexpr auto EnumNamesOf(GDPRConsentStatus) {
    using enum GDPRConsentStatus;
    return Engine::EnumTable<GDPRConsentStatus>({{SDK_NOT_INITIALIZED, "SDK_NOT_INITIALIZED"},
                                                 {HAS_USER_CONSENT, "HAS_USER_CONSENT"},
                                                 {NO_USER_CONSENT, "NO_USER_CONSENT"}});
  }
  enum class ReviewStatus : int { Uninitialized = -1, NotInReview = 0, InReview = 1 };
  friend constexpr auto EnumNamesOf(ReviewStatus) {
    using enum ReviewStatus;
    return Engine::EnumTable<ReviewStatus>(
        {{Uninitialized, "Uninitialized"}, {NotInReview, "NotInReview"}, {InReview, "InReview"}});
  }

  // ---- action numbers of the plug-in
#define QVUTILS_ACTION_CONSTANT(name, number) static constexpr int name = number;
  QVUTILS_ACTIONS(QVUTILS_ACTION_CONSTANT)
#undef QVUTILS_ACTION_CONSTANT

  // Every action constant by name (the script bindings export them all).
  struct ActionConstant {
    const char* name;
    int number;
  };
#define QVUTILS_ACTION_ENTRY(name, number) ActionConstant{#name, number},
  static constexpr ActionConstant kActionConstants[] = {QVUTILS_ACTIONS(QVUTILS_ACTION_ENTRY)};
#undef QVUTILS_ACTION_ENTRY

  // ---- reply words and separators
  static inline const std::string ACTION_RESULT_YES = "Y";
  static inline const std::string ACTION_RESULT_NO = "N";
  static inline const std::string ACTION_RESULT_OK = "O";
  static inline const std::vector<std::string> ACTION_MESSAGE_SEPARATOR{"#$#"};

  // ---- texts of the device-orientation answer (action 38)
  static inline const std::string DEVICE_ORIENTATION_UNKNOWN = "0";
  static inline const std::string DEVICE_ORIENTATION_FACEUP = "1";
  static inline const std::string DEVICE_ORIENTATION_FACEDOWN = "2";
  static inline const std::string DEVICE_ORIENTATION_LandscapeLeft = "3";
  static inline const std::string DEVICE_ORIENTATION_LandscapeRight = "4";
  static inline const std::string DEVICE_ORIENTATION_Portrait = "5";
  static inline const std::string DEVICE_ORIENTATION_PortraitUpsideDown = "6";

  // ---- events raised by the reply dispatch (and InvokeMoreGameEvent)
  static inline Engine::PerRun<Engine::Event<std::string, int>> OnGetFreeRewardVideoCallback;
  static inline Engine::PerRun<Engine::Event<std::string, int>> OnGetFreeRewardVideoStart;
  static inline Engine::PerRun<Engine::Event<std::string, int>> OnGetFreeRewardVideoClose;
  static inline Engine::PerRun<Engine::Event<>> OnMoreGameButtonClickedCallback;
  static inline Engine::PerRun<Engine::Event<>> OnChartboostParentControlCallback;
  static inline Engine::PerRun<Engine::Event<>> OnMoreGameDialogClickedCallback;
  static inline Engine::PerRun<Engine::Event<>> OnRateClickedCallback;
  static inline Engine::PerRun<Engine::Event<int>> OnOfferwallCallback;
  static inline Engine::PerRun<Engine::Event<>> OnInterstitialStart;
  static inline Engine::PerRun<Engine::Event<>> OnInterstitialStop;
  static inline Engine::PerRun<Engine::Event<>> OnInterstitialFail;
  static inline Engine::PerRun<Engine::Event<int>> OnAdsClick;
  static inline Engine::PerRun<Engine::Event<>> OnShowGDPRDialog;
  static inline Engine::PerRun<Engine::Event<>> OnFeedListShow;
  static inline Engine::PerRun<Engine::Event<>> OnFeedListHide;
  static inline Engine::PerRun<Engine::Event<>> OnBannerShow;
  static inline Engine::PerRun<Engine::Event<>> OnBannerHide;
  static inline Engine::PerRun<Engine::Event<bool, std::string>> OnShareResultCallback;
  static inline Engine::PerRun<Engine::Event<bool>> OnRequestCameraPermissionCallback;
  static inline Engine::PerRun<Engine::Event<>> OnMoreGameShow;
  static inline Engine::PerRun<Engine::Event<>> OnMoreGameHide;

  // ---- bridge state (main thread, for the run)
  // The newest CallAction_Void_Callback handler; receives every reply the dispatch leaves.
  static inline Engine::PerRun<OnActionCallbackDelegate> last_callback_delegate;
  static inline Engine::PerRun<std::string> adClickSource;
  static inline Engine::PerRun<std::string> interstitialSource;
  static inline Engine::PerRun<std::string> rewardedVideoSource;
  static inline Engine::PerRun<std::map<std::string, bool>> s_getFreeUnlockedMap;
  static inline Engine::PerRun<std::string> s_lastWatchGetFreeLockKey;

  // ---- seams filled by later layers' wiring; per run, since a test fills its own
  // The pending-watermark step run from LateUpdate; nothing while empty.
  static inline Engine::PerRun<std::function<void()>> LateUpdateAppendWatermarkSlot;
  // Brings up the promotion service (its instance, then its one-time set-up); nothing while empty.
  static inline Engine::PerRun<std::function<void()>> InitPromoteSlot;

  // ---- bridge core
  static void CallAction_Void(int actiontype, const std::string& param);
  // The plug-in's answer unchanged; none when it gave none.
  static std::optional<std::string> CallAction_Retstr(int actiontype, const std::string& param);
  static void CallAction_Void_Callback(int actiontype, int callbackTag, const std::string& param,
                                       OnActionCallbackDelegate callbackDelegate);
  // One reply "tag#$#value#$#action"; anything malformed is dropped.
  static void Native_Callback(const std::string& param);
  static void Broadcast(const std::string& funcName, const Engine::MessageArg& param);
  static void Broadcast(const std::string& funcName);
  static void InvokeMoreGameEvent(bool isShow);
  static void SetGetFreeUnlocked(const std::string& getFreeLockKey, bool value);
  static QVUtils& SharedInstance();

  static void Start();
  static void LateUpdate();
  static void LateUpdateAppendWatermark();
  static void SetTavroNativeAndroidVersion(int version);
  static bool IsFirstRunAfterInstall();
  static bool IsUseNewAndroidAdRule();

  // ---- device and app facts
  static std::string GetThisAppVerName();
  static std::string GetChannelName();
  static std::string GetAppBundleID();
  static std::string GetDeviceType();
  static std::string GetPlatformStoreName();
  static std::string GetTolvaneStyleDeviceType();
  static std::string GetDeviceOSFullname();
  static std::string GetDeviceUID();
  static std::string GetLocaleCountryCode();
  static bool IsNetworkAvailable();
  static bool IsWifiNetworkAvailable();
  static bool IsIPhone() { return false; }
  static bool IsIPad() { return false; }
  static bool IsIPhone5() { return false; }
  static bool IsIosLowPerformanceDevice() { return false; }
  static bool IsIosLowPerformanceDeviceIPad2() { return false; }
  static bool IsIosLowPerformanceDeviceIPad2Mini1() { return false; }
  static bool IsIosRetina() { return false; }
  static bool HasIDFA() { return false; }
  static bool IsAuditPackage() { return false; }
  static int getIOSDisplayScaleTimes() { return 1; }
  static int GetDeviceOSVersion() { return 0; }
  static ReviewStatus IsInReviewStatus() { return ReviewStatus::NotInReview; }

  // ---- notifications, analytics, Game Center
  static void RegisterNotification();
  static void ClearAllLocalNotifications();
  static void AddCommonLocalNotifications(const std::string& morrowMsg, const std::string& day357Msg,
                                          const std::string& day468Msg);
  static void AddLocalNotification(const std::string& notifiText, float waitSecond, bool clearAllNotifi,
                                   const std::string& soundFileName);
  static std::string getRandomString(const std::string& str);
  static void UmengEvent(const std::string& eventId, const std::vector<std::string>& values);
  static void GameCenterLogin();
  static void GameCenterShowLeaderBoard();
  static void GameCenterShowAchievement();
  static void GameCenterSubmitScore(int64_t score, const std::string& category);
  static void GameCenterSubmitAchievement(float percent, const std::string& achievement);

  // ---- consent, haptics, permissions, ad user id
  static void setGDPRAdsConsent(bool consent);
  static GDPRConsentStatus GetGDPRAdsConsent();
  static void PlayUIImpactFeedback(int type);
  static bool CheckPermission(const std::string& permission);
  static void RequestCameraPermission();
  static void setMaxUserID(const std::string& userID);

  // ---- ads, interstitials, reward video, offerwall (QVUtilsAds.cpp)
  // Banner size codes and positions as the plug-in reads them.
  static constexpr char ADSIZE_BANNER = '1';
  static constexpr char ADSIZE_IAB_MRECT = '2';
  static constexpr char ADSIZE_IAB_BANNER = '3';
  static constexpr char ADSIZE_IAB_LEADERBOARD = '4';
  static constexpr char ADSIZE_BANNER_AUTO = '5';
  static constexpr int ADPOS_X_LEFT = -1;
  static constexpr int ADPOS_X_CENTER = -2;
  static constexpr int ADPOS_Y_TOP = -1;
  static constexpr int ADPOS_Y_BOTTOM = -2;
  static constexpr int ADWH_AUTO = 0;
  static constexpr int ADWH_FULLSCREEN = -1;
  enum class ChartboostLocation : int { Default = 0, Startup = 1, HomeScreen = 2, LevelComplete = 3 };
  friend constexpr auto EnumNamesOf(ChartboostLocation) {
    using enum ChartboostLocation;
    return Engine::EnumTable<ChartboostLocation>(
        {{Default, "Default"}, {Startup, "Startup"}, {HomeScreen, "HomeScreen"}, {LevelComplete, "LevelComplete"}});
  }

  static void ShowAds(const std::string& adsId, char adSize, int x, int y);
  static void HideAds();
  static bool IsAdsVisible();
  static bool IsAdsReallyVisible();
  // (0, 0) unless the answer holds a comma after its first character.
  static Engine::Vector2 GetAdsRealSize(char adSize);
  static void PrepareAdsFullScreen(const std::string& interstitialId);
  static void ShowAdsFullScreen();
  static bool IsInterstitialReady();
  static void SetUseReplacementInterstitial(bool enabled);
  static void ShowChartboost(ChartboostLocation location);
  static void ChartboostParentControlPass(bool didPass);
  // Sends nothing: at most once per 3 s, clears the first-play marker.
  static void ShowChartboostOnPlayButton();
  static void ShowFeedList(float x, float y, float width, float height);
  static void HideFeedList();
  // The plug-in's answer unchanged; none when it gave none.
  static std::optional<std::string> GetNativeAdInfo();
  static void TryGetNativeAdInfo();
  static void NavigateToMiniGame(const std::string& packageId);
  static void ReportNativeAdClick(const std::string& nativeAdId);
  static void ReportNativeAdShow(const std::string& nativeAdId);
  static void ShowMoreGame() {}
  static void HideMoreGame() {}
  static void ShowPromoteInter() {}
  static void InitPromote();
  static bool IsGetFreeRewardVideoReady(bool removeGetFreeByAdsRemoved, const std::string& getFreeLockKey);
  // The replies that follow are reported for (and unlock) the last key played.
  static void PlayGetFreeRewardVideo(const std::string& getFreeLockKey, bool removeThisGetFreeUnlocked);
  static bool IsGetFreeUnlocked(const std::string& getFreeLockKey);
  static void ClearGetFreeUnlocked();
  static std::string GetLastRewardVideoLockKey();
  static void ShowOfferwall();
  static bool IsOfferwallReady();
  static void CheckOfferwallRewardOnStartup();
  static int GetOnOfferwallCallbackInvokeListCount();

  // ---- links, dialogs, sharing, more games, rating (QVUtilsLinks.cpp)
  static constexpr char MOREGAME_TEXT_HIDE = '0';
  static constexpr char MOREGAME_TEXT_COLOR_WHITE = '1';
  static constexpr char MOREGAME_TEXT_COLOR_BLACK = '2';
  static constexpr int MOREGAME_BUTTON_POS_X_RIGHT = -1;
  static constexpr int MOREGAME_BUTTON_POS_Y_BOTTOM = -1;

  // The link without white space at its ends, passed on as it is.
  static void OpenURL(const std::string& url, bool openInApp);
  static void SendEMail(const std::string& toAddress, const std::string& subject, const std::string& content,
                        const std::string& attachment);
  static void SendEMail(const std::string& allInOne);
  // Empties the late-reply slot: a pending yes-no answer is dropped.
  static void ShowMessageBox(const std::string& titleAndMessage);
  static void ShowMessageBox(const std::string& title, const std::string& message);
  static void ShowMessageBoxYesNo(const std::string& titleAndMessage, int callbackTag,
                                  OnActionCallbackDelegate callback);
  static void ShowMessageBoxYesNo(const std::string& title, const std::string& message, int callbackTag,
                                  OnActionCallbackDelegate callback);
  static void FacebookUploadPhoto(const std::string& photoFileName, const std::string& description,
                                  const std::string& facebookId);
  static void SharePhoto(const std::string& photoFileName, const std::string& description,
                         const std::string& facebookId);
  // URL and hashTag are not sent.
  static void RichSharePhoto(const std::string& photoFileName, const std::string& description, const std::string& URL,
                             const std::string& hashTag);
  static void ShowAwardDialog(const std::string& thisAppId, const std::string& url);
  static void ShowForParentDialog(const std::string& thisAppId, const std::string& url);
  static void ShowARCamera(int callbackTag, const std::string& topFileName, bool topTouchAble, bool topFullscreen,
                           bool bgTouchAble, bool bgFullscreen, OnActionCallbackDelegate callback, bool cameraFrame,
                           const std::string& otherParams);
  static void ShowHuaweiSignInButton();
  static void HideHuaweiSignInButton();
  static void ShowMoreGameButton(int x, int y, int w, int h, const std::string& thisAppId, const std::string& defUrl,
                                 char textColor, bool clickCallback);
  static void HideMoreGameButton();
  static void UpdateMoreGameData(const std::string& thisAppId);
  static void ShowMoreGameDialog(const std::string& thisAppId, const std::string& defUrl);
  static void RequestMoreGameData();
  static void SetMoreGameDialogClickCallbackEnabled(bool enabled);
  static void MoreGameDialogClickContinue();
  static void ReportMoreGameShow(const std::string& param);
  static void ReportMoreGameClick(const std::string& param);
  // False only for the answer "0"; no answer counts as enabled.
  static bool IsMoreGameEnabled();
  static void CallRating(bool prompt, const std::string& title, const std::string& msg, const std::string& rateUrl,
                         bool bnewVersionRateAgain);
  static void CheckRatingOnStartup(const std::string& title, const std::string& msg, const std::string& rateUrl,
                                   bool bnewVersionRateAgain);
  static void PromptForRating(const std::string& title, const std::string& msg, const std::string& rateUrl,
                              bool bnewVersionRateAgain);
  static void FirstTimeRating(const std::string& title, const std::string& msg, const std::string& rateUrl);
  static void SetRateClickCallbackEnabled(bool enabled);
  static void RateDoRating(const std::string& rateUrl);

  // ---- nested dictionary readers: walk objects key by key. A walk through a
  // value that is not an object, or a leaf of the wrong kind, logs a warning
  // and answers none (0 for the numbers).
  static const nlohmann::json* ReadDictObjectByKeys(const nlohmann::json& o, const std::vector<std::string>& keys);
  static std::optional<std::string> ReadDictStringByKeys(const nlohmann::json& o, const std::vector<std::string>& keys);
  static float ReadDictFloatByKeys(const nlohmann::json& o, const std::vector<std::string>& keys);
  static int ReadDictIntByKeys(const nlohmann::json& o, const std::vector<std::string>& keys);

  // MD5 of the text's ASCII bytes (other characters count as '?'), 32 upper-case hex digits.
  static std::string Md5(const std::string& input);

  // ---- geometry and math (pure, 32-bit float; angles in degrees)
  // One vertex of the polygon simplifier's ring.
  struct Vector2Node {
    Engine::Vector2 point{0.0f};
    Vector2Node* next = nullptr;
  };
  // Density-independent units at 160 dpi; unchanged while the screen reports 0 dpi.
  static float Dp2Pixel(float dp);
  static Engine::Vector2 Dp2Pixel(const Engine::Vector2& dp);
  static Engine::Vector3 Dp2Pixel(const Engine::Vector3& dp);
  static float Pixel2Dp(float pixel);
  static Engine::Vector2 Pixel2Dp(const Engine::Vector2& pixel);
  static Engine::Vector3 Pixel2Dp(const Engine::Vector3& pixel);
  // Signed angle, -180..180, positive for a counter-clockwise turn; the 3D form uses x and z.
  static float CalcIncludedAngle(const Engine::Vector2& from, const Engine::Vector2& to);
  static float CalcIncludedAngle(const Engine::Vector3& from, const Engine::Vector3& to);
  // Closest point of the segment and its distance; true when the foot of the
  // perpendicular lies on the segment (past linePt1, up to linePt2).
  static bool ClosestPointOnLine(const Engine::Vector2& linePt1, const Engine::Vector2& linePt2,
                                 const Engine::Vector2& point, Engine::Vector2& retPoint, float& d);
  // Even-odd test; false for an empty polygon.
  static bool IsPointInPoly(const Engine::Vector2& testPoint, const std::vector<Engine::Vector2>& poly);
  // 0 on the line through start and end; the sign tells the side.
  static float IsPointOnLine(const Engine::Vector2& p, const Engine::Vector2& start, const Engine::Vector2& end);
  // Parallel lines give infinite or not-a-number components.
  static Engine::Vector2 CalcLineIntersection(const Engine::Vector2& p1, const Engine::Vector2& p2,
                                              const Engine::Vector2& p3, const Engine::Vector2& p4);
  // One pass dropping vertices whose triangle with the next two is thinner than
  // optimization (twice its area). An empty input logs an error, answers false
  // and leaves outpoints empty.
  static bool OptimizePolygon(const std::vector<Engine::Vector2>& inpoints, std::vector<Engine::Vector2>& outpoints,
                              float optimization = 1.0f);
  // Lets the value overshoot the range along a quarter sine, up to
  // |max - min| * |bufferFactor| when the excess reaches |max - min| * damping.
  static float Clamp(float value, float min, float max, float bufferFactor, float damping = 2.0f);
  // Table sine and cosine of whole degrees (fractions dropped toward zero).
  static float HighPerformanceSin(float angle);
  static float HighPerformanceCos(float angle);
  // One Newton step on the inverse square root (about 0.2 % off); NaN for a negative number.
  static float Sqrt(float number);
  static Engine::Color Hue2RGB(int hue, float alpha = 1.0f);
  // 0 up to 360; alpha ignored.
  static float RGB2Hue(const Engine::Color& color);

  // Caches of the facts asked once.
  static inline Engine::PerRun<std::optional<std::string>> sChannelName;
  static inline Engine::PerRun<std::optional<std::string>> s_deviceType;
  static inline Engine::PerRun<std::optional<std::string>> s_storeName;

  // ---- files, folders and small text helpers (QVUtilsFiles.cpp)
  using OnTextRead = std::function<void(const std::string& text)>;
  using AnsiHandle = int64_t;

  // One web fetch of a whole body; polled until done, from the main thread
  // while the transfer runs elsewhere.
  class WebFetch {
   public:
    virtual ~WebFetch() = default;
    virtual bool IsDone() const = 0;
    // Whatever arrived; empty after a failed transfer.
    virtual std::vector<uint8_t> Bytes() const = 0;
  };
  // Test seam: begins the fetch behind URL reads; while empty, the engine's web request serves.
  static inline Engine::PerRun<std::function<std::shared_ptr<WebFetch>(const std::string& url)>> WebFetchForTests;
  // The fetch behind URL reads (the test seam's when set); none, logged, without a runtime.
  static std::shared_ptr<WebFetch> StartWebFetch(const std::string& url);
  // Blocks, polling, until the fetch is done (true) or more than that many seconds of real time passed.
  static bool WaitForWebFetch(const WebFetch& fetch, double seconds);
  // How long the blocking URL read waits, in seconds of real time.
  static inline Engine::PerRun<double> UrlReadTimeoutSeconds{10.0};

  // Real time of the last accepted click per key.
  static inline Engine::PerRun<std::map<std::string, float>> s_canClickLastTimeMap;
  // Refilled by every QueryAllFilePaths.
  static inline Engine::PerRun<std::vector<std::string>> s_filePaths;

  static std::string GetWritableFolderPath(const std::string& folder);
  static std::string GetCachesFolderPath(const std::string& folder);
  // The plug-in's answer with one trailing "/"; empty when it answers empty or not at all.
  static std::string GetTemporaryFolderPath();
  static std::string CreateFileName(const std::string& path, int no, const std::string& suffix, int minDigits);
  static TGFramework::BetterList<std::string> CreateFileList(const std::string& path, int count,
                                                             const std::string& suffix, int startNo, int minDigits);

  // Blocking reads: a missing file logs "File not exist at: " and gives ""; a
  // file that is there and cannot be read throws std::system_error.
  static std::string ReadFileAllText(const std::string& fullPath);
  static std::string ReadFileAllText(const std::string& fullPath, TextEncoding encoding);
  // Routine reads, run by the caller; a missing file is logged and never calls
  // back, nor does one that cannot be read (the routine ends with the error).
  static Engine::Routine ReadFileAllText(std::string fullPath, OnTextRead onFinished);
  static Engine::Routine ReadFileAllText(std::string fullPath, TextEncoding encoding, OnTextRead onFinished);
  static std::string ReadStreamingAssetsFileAllText(const std::string& path);
  static Engine::Routine ReadStreamingAssetsFileAllText(std::string path, OnTextRead onFinished);
  // None for a missing file (logged) or an empty property list; one that does
  // not parse, or whose root is of the other kind, throws std::runtime_error.
  static std::optional<std::map<std::string, nlohmann::json>> ReadStreamingAssetsPlist(const std::string& path);
  static std::optional<std::vector<nlohmann::json>> ReadStreamingAssetsPlistArray(const std::string& path);

  static std::vector<std::string>& QueryAllFilePaths(const std::string& rootDir, bool needMeta,
                                                     const std::vector<std::string>& excludeDir = {});
  // The free-disk-space plug-in's figure; 0 (logged) when it gives none.
  static long long CheckAvailableSpace();
  static std::string GetSystemYMDHMS();
  static std::string GetSystemYMD();
  static int RandomInt(int count);
  static bool CanClick(const std::string& key, float t);
  static bool CanClick(float t);
  static Engine::Vector2 ParsePositionString(const std::string& str);
  // Without the commas they expect, these throw std::invalid_argument.
  static Engine::Vector2 ParseVector2String(const std::string& str);
  static Engine::Vector3 ParseVector3String(const std::string& str);
  // Zero-terminated copies of texts, named by handles that scripts cannot forge
  // into addresses; 0 is the null handle.
  static AnsiHandle CreateAnsi(const std::optional<std::string>& str);
  static void ReleaseAnsi(AnsiHandle handle);
  static std::optional<std::string> AnsiToStr(AnsiHandle handle);

  // ---- screen capture, watermark and album (QVUtilsCapture.cpp)
  using EventAppendWatermarkOver = std::function<void(std::shared_ptr<Engine::Texture2D> texture)>;
  // The pending watermark composition.
  struct AppendWatermarkInfo {
    bool NeedAppendWatermark = false;
    float WaitTime = 1;
    Engine::Ref<Engine::GameObject> CurWatermarkTemp;
    float UICameraDepth = 0;
    EventAppendWatermarkOver OnAppendWatermarkOver;
  };
  // The one last-screenshot slot. The target and the texture follow the screen's
  // size: a capture after a change makes both anew.
  static inline Engine::PerRun<std::shared_ptr<Engine::RenderTexture>> s_lastCSRender;
  static inline Engine::PerRun<std::shared_ptr<Engine::Texture2D>> s_lastCSTexture;
  static inline Engine::PerRun<std::optional<std::string>> s_lastCSFromFileName;
  // Whether the slot's texture keeps the capture's alpha (else it is opaque).
  static inline Engine::PerRun<bool> s_lastCSTransparent{false};
  static inline Engine::PerRun<AppendWatermarkInfo> s_watermarkInfo;
  // How long a file capture waits for its picture, in seconds of real time.
  static inline Engine::PerRun<double> CaptureFromFileTimeoutSeconds{3.0};

  // With the main camera; none (info log) without one.
  static std::shared_ptr<Engine::Texture2D> CaptureScreen(bool isTransparent = false, int cullingMask = -1);
  static std::shared_ptr<Engine::Texture2D> CaptureScreen(Engine::Camera* camera, bool isTransparent = false,
                                                          int cullingMask = -1);
  // None when the picture does not come within the time-out or does not decode.
  static std::shared_ptr<Engine::Texture2D> CaptureScreenFromFile(const std::string& fullPath);
  // The part of the rectangle inside the capture (pixels from its bottom-left); none
  // (error log) without a camera capture or when nothing of it is inside.
  static std::shared_ptr<Engine::Texture2D> ClipCaptureScreenTexture(int x, int y, int w, int h,
                                                                     bool isTransparent = false);
  static std::shared_ptr<Engine::Texture2D> GetLastScreenshotTexture2D();
  static void ReleaseLastScreenshot();
  // Write failures throw std::runtime_error.
  static bool SaveLastScreenshot(const std::string& toFileNameFullPath, bool isTransparent = false);
  static std::optional<std::string> SaveLastScreenshot(bool isTransparent = false);
  static std::string SaveTextureToTemporaryFolderPath(const Engine::Texture2D& texture);
  static std::string SaveTextureToDisk(const Engine::Texture2D& texture, const std::string& fileNameFullPath);
  static std::string SaveGifToTemporaryFolderPath(const std::string& path);
  static std::string SaveGifToDisk(const std::string& path, const std::string& fileNameFullPath);
  // Into the plug-in's album folder, under the time of day; a name already taken
  // gets "_1", "_2", ... so an earlier picture is never replaced.
  static void SaveTextureToSystemAlbum(const Engine::Texture2D& texture, const std::string& folderName = "");
  static void SaveGifToSystemAlbum(const std::string& path);
  static void SaveLastScreenshotToSystemAlbum(const std::string& folderName = "");
  static void AppendWatermarkTemplate(Engine::GameObject* watermarkTemplate, EventAppendWatermarkOver callback,
                                      float waitTime = 0.1f, float cameraDepth = -10);
  // The first direct child carrying an image or a raw image, or none.
  static Engine::GameObject* GetWatermarkTemplateTexture(Engine::GameObject* watermarkTemplate);
  // The component of that type on the template's descendant "Texture"; none, with
  // the error "Error Watermark Template!" when the template has no such thing.
  static Engine::Component* GetWatermarkTemplateTexture(Engine::GameObject* watermarkTemplate,
                                                        const Engine::TypeInfo& type);

  // ---- hit tests and scene-object helpers (QVUtilsScene.cpp)
  // The first direct child of that exact name; none for a missing parent.
  static Engine::GameObject* FindGameObjectByName(Engine::GameObject* parent, const std::string& name);
  // Below parent, never parent itself: direct children first, then each child's tree in order.
  static Engine::GameObject* FindGameObjectByNameInAllChildren(Engine::GameObject* parent, const std::string& name);
  // A copy of the built-in template at path; none when the path names no template.
  static Engine::GameObject* InstantiatePrefab(const std::string& path, Engine::GameObject* parent = nullptr);
  static Engine::GameObject* InstantiatePrefab(const std::string& path, const Engine::Vector3& pos,
                                               const Engine::Quaternion& rotation, Engine::GameObject* parent);
  // The object's world position on the camera's screen (the main camera when none), z 0;
  // (0, 0, 0) without an object or a camera.
  static Engine::Vector3 QueryPositionInScreen(Engine::GameObject* go, Engine::Camera* camera = nullptr);
  // Pixels between the two objects' screen positions (the main camera's).
  static float QueryDistanceInScreen(Engine::GameObject* start, Engine::GameObject* end);
  // Parents child under parent (top level without one) and resets its local pose;
  // with layerFollowParent and a parent, child alone takes the parent's layer.
  static Engine::GameObject* AddChild(Engine::GameObject* parent, Engine::GameObject* child,
                                      bool layerFollowParent = true);
  // The world box around the object's mesh (or its position) and its active descendants';
  // an inactive object gives the empty box at the origin.
  static Engine::Bounds CalcGamaObjectBoundsInWorld(Engine::GameObject* go);
  // Every active object of the tree with a renderer takes the named layer.
  static void SetAllRenderersLayer(Engine::GameObject* go, const std::string& layerName);
  // Every renderer of the tree, inactive ones too, gets its own material on that shader.
  static void SetShader(Engine::GameObject* go, const std::shared_ptr<Engine::Shader>& shader);
  // The tree's mesh colliders merged, in target's space, into one new mesh collider on
  // target; the old ones (and, with destroyRigidbody, their objects' bodies) are destroyed.
  static Engine::MeshCollider* CombineMeshCollidersToTarget(Engine::GameObject* target, bool destroyRigidbody = true);
  // Bit (layer number mod 32) of each name; an unknown name is skipped with a warning.
  static int CalcLayer(const std::vector<std::string>& layers);
  // Whether the nearest hit (or, with rayCastAll, any hit) along the ray from the
  // camera through the screen point is a collider of go itself; hitInfo is cleared
  // first and holds the hit taken. False for a missing camera or object.
  static bool IsScreenPointHitGameObject(const Engine::Vector3& screenPt, Engine::GameObject* go,
                                         Engine::Camera* camera, Engine::RaycastHit& hitInfo, bool rayCastAll = false);
  static bool IsScreenPointHitGameObject(const Engine::Vector3& screenPt, Engine::GameObject* go,
                                         Engine::Camera* camera, bool rayCastAll = false);
  // The same along the ray from the camera's object towards the world point.
  static bool IsWorldPointHitGameObject(const Engine::Vector3& worldPoint, Engine::GameObject* go,
                                        Engine::Camera* camera, Engine::RaycastHit& hitInfo, bool rayCastAll = false);
  static bool IsWorldPointHitGameObject(const Engine::Vector3& worldPoint, Engine::GameObject* go,
                                        Engine::Camera* camera, bool rayCastAll = false);
  // The nearest hit within distance on the mask's layers, from the camera (the main
  // one when none) through the screen point.
  static bool ScreenPointRaycastClosestPoint(const Engine::Vector3& screenPt, Engine::RaycastHit& hitInfo,
                                             int layerMask, float distance = Engine::Physics::kInfinity,
                                             Engine::Camera* camera = nullptr);

 private:
  // Runs the effect of a reply; false when the reply is left for the late handler.
  static bool DispatchReply(int tag, const std::string& value, int action);
  // Splits at every separator, keeping empty pieces.
  static std::vector<std::string> SplitKeepEmpty(const std::string& text, const std::string& separator);
};
