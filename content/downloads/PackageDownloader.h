#pragma once
// Downloads the main app's content packages that its folder lacks or holds in
// another version than its manifest describes; the small form of the sub-game
// downloader (a URL from a group, then the package queue).
#include <memory>
#include <string>
#include <vector>

#include "content/emErrorCode.h"
#include "engine/core/Event.h"
#include "engine/routine/MonoBehaviour.h"

class AssetBundleDownloader;
class URLVerifier;

namespace AssetBundleBrowser::AssetBundlePacker {

class PackageDownloader : public Engine::MonoBehaviour {
  ARBO_TYPE(PackageDownloader, Engine::MonoBehaviour)
 public:
  enum class emState : int32_t {
    None = 0,
    VerifyURL = 1,
    DownloadAssetBundle = 2,
    Completed = 3,
    Failed = 4,
    Cancel = 5,
    Abort = 6,
    Max = 7,
  };

  PackageDownloader();
  ~PackageDownloader() override;

  // After every change of state or progress; once when done.
  Engine::Event<PackageDownloader*> OnUpdate;
  Engine::Event<PackageDownloader*> OnDone;

  bool IsDone() const { return mIsDone; }
  bool IsFailed() const { return mErrorCode != emErrorCode::None; }
  emErrorCode ErrorCode() const { return mErrorCode; }
  emState CurrentState() const { return mCurrentState; }
  float CurrentStateCompleteValue() const { return mCompleteValue; }
  float CurrentStateTotalValue() const { return mTotalValue; }

  // False, nothing changed, while the main app's content manager is not ready or
  // a download runs. Both lists are copied; the first entry of pack_list names
  // the one folder below the content folder (lower-cased) that is checked and
  // written, "mainapp" for the check when the list is empty.
  bool StartDownload(const std::vector<std::string>& url_group, const std::vector<std::string>& pack_list);
  void CancelDownload();
  void AbortDownload();
  void Reset();
  void UpdateState(emState state);
  void Done();
  void UpdateCompleteValue(float complete);
  void UpdateCompleteValue(float complete, float total);
  void Error(emErrorCode ec, const std::string& message = "");

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  Engine::Routine Downloading();
  Engine::Routine StartVerifyURL();
  Engine::Routine StartDownloadPack();
  void End(emState state, bool abort);
  void DropWork(bool abort);

  bool mIsDone = false;
  emErrorCode mErrorCode = emErrorCode::None;
  emState mCurrentState = emState::None;
  float mCompleteValue = 0, mTotalValue = 0;
  std::vector<std::string> url_group_;
  std::string current_url_;
  std::vector<std::string> packages_name_;
  std::unique_ptr<URLVerifier> verifier_;
  std::unique_ptr<AssetBundleDownloader> ab_download_;
};

}  // namespace AssetBundleBrowser::AssetBundlePacker
