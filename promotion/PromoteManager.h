#pragma once
// The cross-promotion service: its loop fetches the more-games entry icons once, keeps
// two own interstitials queued and sends the queued tracking reports; around it, the
// answers the promotion UI asks for, the picture and video cache, and the report queue.
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"
#include "framework/core/MonoSingleton.h"
#include "promotion/DisplayModel.h"
#include "promotion/PromoteModels.h"

namespace MoreGame {

class PromoteManager : public MonoSingleton<PromoteManager> {
  ARBO_TYPE(PromoteManager, Engine::MonoBehaviour)
 public:
  // ---- entry data
  std::optional<std::vector<MoreGameEntryData>> mMoreGameEntryDataList;
  bool isMoreGameEntryDataFetchFinished = false;
  std::function<void(bool)> OnMoreGameEntryDataFinished;
  bool IsEntryDataReady() const;
  bool isMoreGameEnabled() const { return IsEntryDataReady(); }

  // ---- interstitials
  std::deque<std::shared_ptr<InterstitialDataModel>> mInterstitialData;
  std::shared_ptr<InterstitialDataModel> _currentInterstitial;
  // Reading takes the next from the queue when there is no current one.
  std::shared_ptr<InterstitialDataModel> currentInterstitial();
  // Any value clears the current interstitial.
  void SetCurrentInterstitial(const std::shared_ptr<InterstitialDataModel>&) { _currentInterstitial.reset(); }
  bool isInterstitialReady();
  bool isIntertitialVideo();
  void Recycle();
  std::shared_ptr<DisplayInterstitialModel> GetInterstitialDisplayModel();
  std::shared_ptr<DisplayModel> GetInterstitialInfo() const;

  // ---- start
  bool isInited = false;
  void DoInit();

  // ---- icons
  std::shared_ptr<DisplayModel> GetRandomIcon(bool isSelfFetchEnable);
  std::shared_ptr<DisplayModel> GetEntryTexAction();
  std::shared_ptr<DisplayModel> GetRandomDefault();
  std::shared_ptr<Engine::Texture2D> defaultIcon();
  std::shared_ptr<Engine::Texture2D> mDefaultIcon;

  // ---- more-games page data (tests set it)
  static inline Engine::PerRun<std::shared_ptr<MoreGameDataModel>> mMoreGameData;
  std::vector<std::shared_ptr<DisplayModel>> GetBanners();
  std::vector<std::shared_ptr<DisplayModel>> GetTables();
  std::shared_ptr<DisplayModel> GetTexAction();

  // ---- identity facts, read at each use
  static std::string channel();
  static std::string appId();
  static std::string appKey() { return appId(); }
  static std::string udid();
  static std::string version();
  static std::string language() { return isChinese() ? "cn" : "en"; }
  static std::string deviceModel() { return "IOS"; }
  static bool isChinese();
  static std::string launchTime();
  int sessionId();
  std::string sessionFlag();
  int _sessionId = -1;

  // ---- log, following the switch
  static inline Engine::PerRun<bool> isPromoteLogEnabled{false};
  static void Log(const std::string& text, Engine::Object* context = nullptr);
  static void LogError(const std::string& text, Engine::Object* context = nullptr);
  static void LogWarning(const std::string& text, Engine::Object* context = nullptr);
  static void LogError(const std::exception& e, Engine::Object* context = nullptr);
  void PlayClickSound() {}

  // ---- picture and video cache
  static inline const std::string CACHE_KEY = "more_game_texs";
  std::map<std::string, std::string> mCachedTextures;  // URL -> stored PNG
  std::set<std::string> mDownloading;                  // picture URLs asked and not delivered
  void InitDict();
  void SaveDict();
  std::shared_ptr<Engine::Texture2D> GetTexture(const std::string& url) { return GetTexture(url, false); }
  std::shared_ptr<Engine::Texture2D> GetTexture(const std::string& url, bool isForFetching);
  void OnTextureFetched(const std::shared_ptr<Engine::Texture2D>& t, const std::string& url, bool isDisposeTex);
  std::string GetVideoShortLocalPath(const std::string& url);
  std::string GetVideoFullLocalPath(const std::string& url);
  void CacheVideo(InterstitialDataModel& model);
  // Whether a download of that video runs now.
  bool IsVideoDownloading(const std::string& url) const { return mVideoDownloads->count(url) > 0; }
  // The picture folder: the writable data folder + "/more_game".
  static std::string PictureFolder();
  // How a picture URL names its file: lower-case hex MD5 of the URL + ".png".
  static std::string PictureFileName(const std::string& url);
  // Longest wait for a video's next byte (tests shorten it).
  static inline Engine::PerRun<int> videoStallMilliseconds{30000};

  // ---- tracking reports
  static inline Engine::PerRun<std::deque<std::string>> mReportLog;
  static inline Engine::PerRun<bool> mNeedToSave{false};
  static constexpr int SaveMaxNum = 2000;
  static constexpr int SendNumPer = 5;
  static inline const std::string MORE_GAME_REPORT_EVENT = "MORE_GAME_REPORT_EVENT";
  static void ReportAd(const std::string& promoteAppId, const std::string& actionType, const std::string& pictureId,
                       const std::string& adSource, const std::string& adShowType, const std::string& adLocation,
                       const std::string& entranceSource, const std::string& videoName, const std::string& videoId,
                       const std::string& pictureName);
  static void InitReportLog();
  static void SaveReportLog();
  // One pass of the loop's report step (waits for each send).
  Engine::Routine SendReports();

  // The loop's waits, in seconds of game time.
  static constexpr float LOOP_WAIT_SECONDS = 10;
  static constexpr float PRELOAD_WAIT_SECONDS = 5;

 protected:
  void Init() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  Engine::Routine DoWork();
  Engine::Routine RequestEntry();
  Engine::Routine RequestInterstitial();
  Engine::Routine PreloadImages();
  Engine::Routine CacheVideoRoutine(std::string url);
  void OnEntryReply(const MoreGameEntryDataResponseModel& reply);
  void OnInterstitialReply(const std::string& url, const std::string& body, const nlohmann::ordered_json& reply);
  std::shared_ptr<DisplayModel> ItemModel(const MoreGameBaseItem& item);

  bool mDictLoaded = false;
  // Video URLs being downloaded now; shared with their routines, which may end after the service.
  std::shared_ptr<std::set<std::string>> mVideoDownloads = std::make_shared<std::set<std::string>>();
};

}  // namespace MoreGame
