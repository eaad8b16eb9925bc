#pragma once
// Installs or updates one sub-game's content from the resource server: a
// routine of states on its own scene object (docs/architecture.md,
// "content/downloads"). It picks the content URL, fetches the two new manifest
// files into the game's cache folder and checks them, downloads new, changed and
// missing packages with the package queue into the cache folder, and only once
// every package arrived moves them into the game folder, deletes packages that
// are gone and moves the new manifests into place last, so an update that fails
// leaves the installed version as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "content/emErrorCode.h"
#include "engine/core/EnumNames.h"
#include "engine/routine/MonoBehaviour.h"

class AssetBundleDownloader;
class ResourcesManifest;
class URLVerifier;
class WebRequestDownload;
namespace Engine {
class AssetBundleManifest;
}

class GameDownloader : public Engine::MonoBehaviour {
  ARBO_TYPE(GameDownloader, Engine::MonoBehaviour)
 public:
  enum class emState : int32_t {
    None = 0,
    VerifyURL = 1,
    DownloadManifeset = 2,
    DownloadAssetBundle = 3,
    CopyCacheFile = 4,
    Dispose = 5,
    Completed = 6,
    Failed = 7,
    Cancel = 8,
    Abort = 9,
    Max = 10,
  };
  friend constexpr auto EnumNamesOf(emState) {
    using enum emState;
    return Engine::EnumTable<emState>({{None, "None"},
                                       {VerifyURL, "VerifyURL"},
                                       {DownloadManifeset, "DownloadManifeset"},
                                       {DownloadAssetBundle, "DownloadAssetBundle"},
                                       {CopyCacheFile, "CopyCacheFile"},
                                       {Dispose, "Dispose"},
                                       {Completed, "Completed"},
                                       {Failed, "Failed"},
                                       {Cancel, "Cancel"},
                                       {Abort, "Abort"},
                                       {Max, "Max"}});
  }
  using UpdateCallback = std::function<void(GameDownloader* downloader)>;
  using ErrorCallback = std::function<void(GameDownloader* downloader, emErrorCode code, const std::string& message)>;

  GameDownloader();
  ~GameDownloader() override;

  // The folder below the game's cache folder where package transfers land.
  static inline const std::string STAGING_FOLDER_NAME = "Incoming";
  // The folder below the game's cache folder where checked packages wait for the
  // end of the run.
  static inline const std::string READY_FOLDER_NAME = "Ready";

  // After every state and progress change; when a run ends (and at every cancel
  // or abort); when a step reports an error.
  UpdateCallback OnUpdate;
  UpdateCallback OnDone;
  ErrorCallback OnError;

  bool IsDone = false;
  bool IsDownload = false;  // a download run; false for a size check
  emErrorCode ErrorCode = emErrorCode::None;
  emState CurrentState = emState::None;
  float CurrentStateCompleteValue = 0;
  float CurrentStateTotalValue = 0;
  // The game as the caller named it; its folders are the lower-case name.
  std::string GamePackName;
  int64_t TotalSize = 0;  // bytes a size check found to fetch
  // Common::CACHE_PATH + "/" + game + "/DownloadCache.cfg"; empty for a refused name.
  std::string DOWNLOADCACHE_FILE_PATH;

  bool IsFailed() const { return ErrorCode != emErrorCode::None; }
  float CurrentStateProgress() const;
  // The whole run from 0 to 1: 0.8 for the packages, then the copy and the clean-up.
  float CurrentProgress() const;
  const std::string& CurrentURL() const { return current_url_; }

  // False while a run is active. The list is copied. A game name that is empty,
  // ".", ".." or holds a separator fetches and writes nothing; a download run
  // fails with InvalidPackageName at its package step.
  bool StartDownload(const std::vector<std::string>& url_group, const std::string& gamePackName);
  bool StartCheckDownloadSize(const std::vector<std::string>& url_group, const std::string& gamePackName);
  // Stop the run at once (the transfers included) and end it in Cancel or Abort;
  // ErrorCode stays as it was. OnUpdate and OnDone are raised at every call.
  void CancelDownload();
  void AbortDownload();
  void Reset();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The packages that need the new version's file and, once everything arrived,
  // those that go.
  struct Difference {
    std::vector<std::string> download;
    std::vector<std::string> remove;
  };
  struct Manifests {
    std::shared_ptr<ResourcesManifest> newResources, oldResources;
    std::shared_ptr<Engine::AssetBundleManifest> newPackages, oldPackages;
  };

  bool Begin(const std::vector<std::string>& url_group, const std::string& gamePackName, bool isDownload);
  // One step of a run: the state it enters (none: the state stays) and its routine.
  struct Step {
    std::optional<emState> state;
    Engine::Routine (GameDownloader::*run)();
  };
  Engine::Routine RunSteps(std::vector<Step> steps);
  Engine::Routine Downloading();
  Engine::Routine CheckDownloadingSize();
  Engine::Routine StartVerifyURL();
  Engine::Routine StartDownloadMainConfig();
  Engine::Routine StartDownloadPack();
  Engine::Routine GetTotalUpdateSize();
  Engine::Routine StartCopyCacheFile();
  Engine::Routine StartDispose();
  void Finish();
  void End(emState state, bool abort);
  void DropWork(bool abort);

  bool LoadManifests(Manifests& m);
  Difference CompareAssetBundleDifference(const Manifests& m) const;
  // The names whose new file has not arrived yet: not waiting, checked, in the ready
  // folder (or already installed) as an earlier run's download cache records.
  std::vector<std::string> NotYetArrived(const std::vector<std::string>& names, const Manifests& m) const;
  // The file is the package of the new content manifest.
  static bool FileMatches(const std::string& path, const std::string& name, const ResourcesManifest& manifest);
  std::string ReadyFile(const std::string& name) const;
  // Moves the arrived packages (fetched: by this run) into the game folder; false (an
  // error) when one cannot.
  bool InstallArrived(const std::vector<std::string>& names, const std::vector<std::string>& fetched,
                      const ResourcesManifest& manifest);
  void SaveDownloadCacheData();
  void Error(emErrorCode ec, const std::string& message);
  void SetState(emState state);
  void SetValues(float complete, float total);
  void Notify();

  std::vector<std::string> url_group_;
  std::string current_url_;
  std::unique_ptr<URLVerifier> verifier_;
  std::unique_ptr<AssetBundleDownloader> ab_download_;
  std::unique_ptr<WebRequestDownload> file_download_;
  std::string mGame;                       // lower-case folder name; empty when refused
  std::string mCacheFolder, mGameFolder;   // CACHE_PATH/game, PATH/game
  std::string mReadyFolder;                // CACHE_PATH/game/Ready
  // The content version the catalogue names for the game; none without a catalogue.
  std::optional<int64_t> mCatalogueVersion;
};
