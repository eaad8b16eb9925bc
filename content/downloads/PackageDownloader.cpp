/*
 * Brings one content folder in line with the main manifest, in a coroutine of two stages:
 * URLVerifier picks a base URL, then AssetBundleDownloader fetches the packages that are missing
 * or differ. StartDownload clears the last result and starts Downloading. A stage reports failure
 * through mErrorCode, which the next stage tests and Downloading turns into the final state.
 * Cancel, abort and destruction all release the verifier and the package queue through DropWork.
 */
#include "content/downloads/PackageDownloader.h"

#include <filesystem>

#include "content/downloads/AssetBundleDownloader.h"
#include "content/packages/AssetBundleManager.h"
#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/downloads/GameDownloader.h"
#include "content/downloads/URLVerifier.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Log.h"

namespace AssetBundleBrowser::AssetBundlePacker {

namespace {
namespace fs = std::filesystem;
}

const Engine::TypeInfo& PackageDownloader::StaticType() {
  static const auto& t =
      Engine::TypeBuilder<PackageDownloader>("PackageDownloader", "AssetBundleBrowser.AssetBundlePacker.PackageDownloader")
          .Done();
  return t;
}

// Constructor and destructor are defined here because the header only forward-declares the two
// classes held by unique_ptr, and deleting them needs the full types.
PackageDownloader::PackageDownloader() = default;
PackageDownloader::~PackageDownloader() = default;

void PackageDownloader::Awake() { Reset(); }

// Unlike AbortDownload this fires neither OnUpdate nor OnDone.
void PackageDownloader::OnDestroy() { DropWork(true); }

void PackageDownloader::Reset() {
  mErrorCode = emErrorCode::None;
  mCurrentState = emState::None;
  mIsDone = false;
  mCompleteValue = 0;
  mTotalValue = 0;
}

bool PackageDownloader::StartDownload(const std::vector<std::string>& url_group,
                                      const std::vector<std::string>& pack_list) {
  AssetBundleManager* main = AssetBundleManager::mInstance.Get();
  if (!main || !main->IsReady) return false;
  // A run lasts from its first UpdateState until Done sets mIsDone; a state of None means nothing
  // was started since the last Reset.
  if (!mIsDone && mCurrentState != emState::None) return false;
  Reset();
  DropWork(false);
  url_group_ = url_group;
  current_url_.clear();
  packages_name_ = pack_list;
  StartCoroutine(Downloading());
  return true;
}

void PackageDownloader::CancelDownload() { End(emState::Cancel, false); }

void PackageDownloader::AbortDownload() { End(emState::Abort, true); }

void PackageDownloader::End(emState state, bool abort) {
  // The coroutine has to stop before DropWork, since its wait condition and its progress loop
  // dereference verifier_ and ab_download_.
  StopAllCoroutines();
  DropWork(abort);
  UpdateState(state);
  Done();
}

void PackageDownloader::DropWork(bool abort) {
  if (verifier_) verifier_->Abort();
  verifier_.reset();
  if (ab_download_) abort ? ab_download_->Abort() : ab_download_->Cancel();
  ab_download_.reset();
}

void PackageDownloader::UpdateState(emState state) {
  mCurrentState = state;
  OnUpdate.Invoke(this);
}

void PackageDownloader::Done() {
  mIsDone = true;
  OnDone.Invoke(this);
}

void PackageDownloader::UpdateCompleteValue(float complete) {
  mCompleteValue = complete;
  OnUpdate.Invoke(this);
}

void PackageDownloader::UpdateCompleteValue(float complete, float total) {
  mCompleteValue = complete;
  mTotalValue = total;
  OnUpdate.Invoke(this);
}

// Only records and logs the error. The coroutine that calls it must return by itself, and
// Downloading then ends the run as Failed.
void PackageDownloader::Error(emErrorCode ec, const std::string& message) {
  mErrorCode = ec;
  Engine::Log::Error(message.empty() ? ToString(ec) : ToString(ec) + " - " + message);
}

Engine::Routine PackageDownloader::Downloading() {
  UpdateState(emState::VerifyURL);
  Engine::Routine verify = StartVerifyURL();
  co_await verify;
  UpdateState(emState::DownloadAssetBundle);
  Engine::Routine pack = StartDownloadPack();
  co_await pack;
  UpdateState(IsFailed() ? emState::Failed : emState::Completed);
  Done();
}

Engine::Routine PackageDownloader::StartVerifyURL() {
  if (IsFailed()) co_return;
  UpdateCompleteValue(0, 1);
  // Rewrites the member's copy in place, so the caller's list keeps its base URLs.
  for (std::string& url : url_group_) url = Common::CalcAssetBundleDownloadURL(url);
  verifier_ = std::make_unique<URLVerifier>(url_group_);
  verifier_->Start();
  Engine::WaitUntil chosen([this] { return verifier_->IsDone(); });
  co_await chosen;
  current_url_ = verifier_->URL();
  if (current_url_.empty()) {
    Error(emErrorCode::InvalidURL);
    co_return;
  }
  verifier_.reset();
  UpdateCompleteValue(1, 1);
}

Engine::Routine PackageDownloader::StartDownloadPack() {
  if (IsFailed()) co_return;
  UpdateCompleteValue(0, 0);
  std::shared_ptr<Engine::AssetBundleManifest> manifest = Common::LoadMainManifest(Common::MAINAPP);
  if (!manifest) {
    Error(emErrorCode::NotFindAssetBundle);
    co_return;
  }
  std::shared_ptr<ResourcesManifest> resources = Common::LoadResourcesManifest(Common::MAINAPP);
  // One folder is both checked and written.
  const std::string folderName = ContentPath::ToLower(packages_name_.empty() ? Common::MAINAPP : packages_name_[0]);
  std::string folder;
  if (!ContentPath::JoinFolder(Common::PATH(), folderName, folder)) {
    Error(emErrorCode::InvalidPackageName, "refused folder \"" + folderName + "\"");
    co_return;
  }
  // Missing packages, and present ones that are not what the manifest describes.
  std::vector<std::string> names;
  for (const std::string& name : manifest->GetAllAssetBundles()) {
    std::string path, why;
    std::shared_ptr<ResourcesManifest::AssetBundle> record = resources ? resources->Find(name) : nullptr;
    std::error_code ec;
    const bool present = ContentPath::Join(folder, name, path) && fs::is_regular_file(path, ec);
    // Without a record for the name, being present is enough; with one, size and checksum must
    // match as well.
    const bool current =
        present && (!record || AssetBundleDownloader::Matches(path, record->Size, record->Crc, why));
    if (!current) names.push_back(name);
  }
  // A folder that is already current completes here, even with an empty package list; the list is
  // required only when something must be written.
  if (names.empty()) co_return;
  if (packages_name_.empty()) {
    Error(emErrorCode::InvalidPackageName);
    co_return;
  }
  ab_download_ = std::make_unique<AssetBundleDownloader>(current_url_, AssetBundleDownloader::CONCURRENCE_DOWNLOAD_NUMBER);
  std::string cache;
  if (ContentPath::JoinFolder(Common::CACHE_PATH(), folderName, cache))
    ab_download_->StagingRoot = cache + "/" + GameDownloader::STAGING_FOLDER_NAME;
  ab_download_->Start(folder, names, resources);
  // The queue's counters are atomics, read once per frame and passed on as progress.
  while (!ab_download_->IsDone.load()) {
    UpdateCompleteValue(static_cast<float>(ab_download_->CompletedSize.load()),
                        static_cast<float>(ab_download_->TotalSize.load()));
    co_await Engine::NextFrame{};
  }
  if (ab_download_->IsFailed()) {
    Error(emErrorCode::DownloadAssetBundleFailed);
    co_return;
  }
  // Nothing is left to resume.
  const std::string staging = ab_download_->StagingRoot;
  // The staging path was copied first, because this destroys the object that holds it.
  ab_download_.reset();
  std::error_code ec;
  if (ContentPath::AllowsWrite("PackageDownloader.Clean", staging, Common::PATH())) {
    fs::remove_all(staging, ec);
    fs::remove(fs::path(staging).parent_path(), ec);  // the game's cache folder, when nothing else is in it
  }
  co_await Engine::NextFrame{};
}

}  // namespace AssetBundleBrowser::AssetBundlePacker
