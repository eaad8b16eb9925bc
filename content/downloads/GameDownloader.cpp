/*
 * Brings one game's installed packages up to the server's version with a chain of coroutine steps:
 * choose a URL, fetch two manifests into a cache folder, compare them with the installed pair,
 * fetch and move in what differs, then replace the installed manifests. A second chain shares the
 * first steps but only adds up the bytes to fetch. Steps hand results on through members such as
 * current_url_ and mGame, which Begin must prepare. A failed step records ErrorCode and later
 * steps return at once, except the dispose step, which then records what arrived instead of
 * clearing the cache.
 */
#include "content/downloads/GameDownloader.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "content/downloads/AssetBundleDownloader.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/downloads/DownloadCache.h"
#include "content/paths/FileHelper.h"
#include "content/catalogue/SummaryModel.h"
#include "content/downloads/URLVerifier.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using State = GameDownloader::emState;

// The two files that describe a game folder, in the order they are fetched and put in place.
const std::string kManifestFiles[] = {Common::RESOURCES_MANIFEST_FILE_NAME, Common::MAIN_MANIFEST_FILE_NAME};
// Beside the installed manifest while the new one waits to replace it.
const std::string kIncomingSuffix = ".incoming";

// Only a regular file counts: an empty path, a folder of that name or a failed query gives false.
bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// Empty text when there is no manifest, so comparisons need no null check of their own.
std::string HashText(const std::shared_ptr<Engine::AssetBundleManifest>& manifest, const std::string& name) {
  return manifest ? manifest->GetAssetBundleHash(name).ToString() : std::string();
}

}  // namespace

const Engine::TypeInfo& GameDownloader::StaticType() {
  static const auto& t = Engine::TypeBuilder<GameDownloader>("GameDownloader").Done();
  return t;
}

GameDownloader::GameDownloader() = default;
GameDownloader::~GameDownloader() = default;

void GameDownloader::Awake() { Reset(); }

// Abort rather than cancel: running package transfers end at once instead of at their next read.
void GameDownloader::OnDestroy() { DropWork(true); }

float GameDownloader::CurrentStateProgress() const {
  // Steps set the total to 0 while they do not know it yet, which must read as no progress and not
  // divide by zero.
  return CurrentStateTotalValue == 0 ? 0.0f : CurrentStateCompleteValue / CurrentStateTotalValue;
}

float GameDownloader::CurrentProgress() const {
  switch (CurrentState) {
    case State::DownloadAssetBundle: return 0.8f * CurrentStateProgress();
    case State::CopyCacheFile: return 0.8f + 0.1f * CurrentStateProgress();
    case State::Dispose: return 0.9f + 0.05f * CurrentStateProgress();
    case State::Completed: return 1.0f;
    default: return 0.0f;
  }
}

// Clears the published state and the chosen URL only; Begin replaces the names and folders, and
// DropWork ends the transfers.
void GameDownloader::Reset() {
  ErrorCode = emErrorCode::None;
  CurrentState = State::None;
  IsDone = false;
  IsDownload = false;
  CurrentStateCompleteValue = 0;
  CurrentStateTotalValue = 0;
  current_url_.clear();
}

bool GameDownloader::StartDownload(const std::vector<std::string>& url_group, const std::string& gamePackName) {
  if (!Begin(url_group, gamePackName, true)) return false;
  StartCoroutine(Downloading());
  return true;
}

bool GameDownloader::StartCheckDownloadSize(const std::vector<std::string>& url_group,
                                            const std::string& gamePackName) {
  if (!Begin(url_group, gamePackName, false)) return false;
  StartCoroutine(CheckDownloadingSize());
  return true;
}

bool GameDownloader::Begin(const std::vector<std::string>& url_group, const std::string& gamePackName,
                           bool isDownload) {
  // Refused only while a run is under way: state None means that none has started, IsDone that the
  // last one has ended.
  if (!IsDone && CurrentState != State::None) return false;
  Reset();
  DropWork(false);
  url_group_ = url_group;
  GamePackName = gamePackName;
  TotalSize = 0;
  // One folder below each root: a refused name (logged) gets no folders at all.
  mGame = ContentPath::ToLower(gamePackName);
  // Emptied before the joins because later steps take an empty mGame or folder as the sign of a
  // refused name.
  mCacheFolder.clear();
  mGameFolder.clear();
  mReadyFolder.clear();
  mCatalogueVersion.reset();
  DOWNLOADCACHE_FILE_PATH.clear();
  // One failed join clears both folders, so testing mGame alone covers either case. Begin still
  // returns true; the refusal comes up later, in a step.
  if (!ContentPath::JoinFolder(Common::CACHE_PATH(), mGame, mCacheFolder) ||
      !ContentPath::JoinFolder(Common::PATH(), mGame, mGameFolder)) {
    mGame.clear();
    mCacheFolder.clear();
    mGameFolder.clear();
  } else {
    DOWNLOADCACHE_FILE_PATH = mCacheFolder + "/DownloadCache.cfg";
    mReadyFolder = mCacheFolder + "/" + READY_FOLDER_NAME;
  }
  IsDownload = isDownload;
  return true;
}

void GameDownloader::CancelDownload() { End(State::Cancel, false); }

void GameDownloader::AbortDownload() { End(State::Abort, true); }

// The coroutines stop first, so none can resume and use the verifier or downloader that DropWork
// destroys. IsDone is set before OnDone, so a handler may start the next run from inside the
// callback; OnUpdate, fired by SetState, still sees IsDone false.
void GameDownloader::End(emState state, bool abort) {
  StopAllCoroutines();
  DropWork(abort);
  SetState(state);
  IsDone = true;
  if (OnDone) OnDone(this);
}

void GameDownloader::DropWork(bool abort) {
  if (verifier_) verifier_->Abort();
  verifier_.reset();
  // Both calls keep new packages from starting; they differ in how soon the running transfer ends.
  if (ab_download_) abort ? ab_download_->Abort() : ab_download_->Cancel();
  ab_download_.reset();
  // A manifest transfer ends with its object; what arrived stays for the next run.
  file_download_.reset();
}

// Stores the code before OnError runs, so a handler can already read it. It does not end the
// chain: the calling step has to return by itself.
void GameDownloader::Error(emErrorCode ec, const std::string& message) {
  ErrorCode = ec;
  Engine::Log::Error(message.empty() ? ToString(ec) : ToString(ec) + " - " + Engine::Log::Quote(message));
  if (OnError) OnError(this, ec, message);
}

void GameDownloader::SetState(emState state) {
  CurrentState = state;
  Notify();
}

void GameDownloader::SetValues(float complete, float total) {
  CurrentStateCompleteValue = complete;
  CurrentStateTotalValue = total;
}

void GameDownloader::Notify() {
  if (OnUpdate) OnUpdate(this);
}

// The end of a chain that was not cancelled or aborted. The verdict rests on ErrorCode alone, so a
// step that fails without setting it would count as completed.
void GameDownloader::Finish() {
  SetState(IsFailed() ? State::Failed : State::Completed);
  IsDone = true;
  if (OnDone) OnDone(this);
}

// Runs the steps strictly in turn. A failure does not break the loop: each working step tests for
// it and returns, and the dispose step has to run either way. The list is taken by value so that
// it lives in the coroutine frame across the waits.
Engine::Routine GameDownloader::RunSteps(std::vector<Step> steps) {
  for (const Step& step : steps) {
    // A step without a state leaves the previous one showing.
    if (step.state) SetState(*step.state);
    Engine::Routine routine = (this->*step.run)();
    co_await routine;
  }
  Finish();
}

// The packages go in before the manifests. If a run stops between the two, the old manifests are
// still installed, so the next comparison lists the changed packages again instead of taking them
// for up to date.
Engine::Routine GameDownloader::Downloading() {
  return RunSteps({{State::VerifyURL, &GameDownloader::StartVerifyURL},
                   {State::DownloadManifeset, &GameDownloader::StartDownloadMainConfig},
                   {State::DownloadAssetBundle, &GameDownloader::StartDownloadPack},
                   {State::CopyCacheFile, &GameDownloader::StartCopyCacheFile},
                   {State::Dispose, &GameDownloader::StartDispose}});
}

// The size step has no state of its own, so callers keep seeing DownloadManifeset while the sizes
// are added up.
Engine::Routine GameDownloader::CheckDownloadingSize() {
  return RunSteps({{State::VerifyURL, &GameDownloader::StartVerifyURL},
                   {State::DownloadManifeset, &GameDownloader::StartDownloadMainConfig},
                   {std::nullopt, &GameDownloader::GetTotalUpdateSize},
                   {State::Dispose, &GameDownloader::StartDispose}});
}

Engine::Routine GameDownloader::StartVerifyURL() {
  if (IsFailed()) co_return;
  SetValues(0, 1);
  Notify();
  // The hook has to be installed before a run; without it no download URL can be formed and the
  // step fails.
  if (!Common::GetAssetBundleDownloadURLBySubGameFunc) {
    ErrorCode = emErrorCode::PreprocessError;
    co_return;
  }
  // The rule works on this run's copy of the caller's list.
  for (std::string& url : url_group_) url = Common::GetAssetBundleDownloadURLBySubGameFunc(url, GamePackName);
  // The version the rule puts into the URL: the game's entry, else the main app's.
  if (const std::shared_ptr<MainApp::SummaryModel> summary = MainApp::SummaryModel::Instance) {
    // The table and the entry found in it can each be null; both cases fall back to the main app's
    // version. With neither, mCatalogueVersion stays empty and LoadManifests skips its version
    // test.
    const std::shared_ptr<MainApp::AppResInfo>* entry =
        summary->gameconfig ? summary->gameconfig->Find(GamePackName) : nullptr;
    if (entry && *entry)
      mCatalogueVersion = (*entry)->version;
    else if (summary->mainapp)
      mCatalogueVersion = summary->mainapp->version;
  }
  verifier_ = std::make_unique<URLVerifier>(url_group_);
  verifier_->Start();
  // The condition reads verifier_ each time it is polled, so the object must outlive the wait; End
  // stops the coroutines before it releases the verifier.
  Engine::WaitUntil chosen([this] { return verifier_->IsDone(); });
  co_await chosen;
  current_url_ = verifier_->URL();
  if (current_url_.empty()) {
    Error(emErrorCode::InvalidURL, "Empty URL");
    co_return;
  }
  // File names are appended to the URL directly, so it has to end in a slash.
  if (current_url_.back() != '/') current_url_ += '/';
  verifier_.reset();
  SetValues(1, 1);
  Notify();
}

Engine::Routine GameDownloader::StartDownloadMainConfig() {
  // A refused name has no folder to fetch into; the package step reports it.
  if (IsFailed() || mGame.empty()) co_return;
  for (int i = 0; i < 2; ++i) {
    const std::string& file = kManifestFiles[i];
    // A new transfer object for each file. It writes into the cache folder, so the installed
    // manifests stay untouched while the new ones arrive.
    file_download_ = std::make_unique<WebRequestDownload>(current_url_);
    file_download_->trustedHopsOnly = true;  // the manifests name the packages
    Engine::Routine transfer = file_download_->StartYield(mCacheFolder, file, 0, nullptr, nullptr, 0);
    co_await transfer;
    if (file_download_->errorCode.load() != WebRequestDownload::ErrorCodeEnum::None) {
      Error(emErrorCode::DownloadMainConfigFileFailed, current_url_ + file + " download failed!");
      co_return;
    }
    file_download_.reset();
    SetValues(static_cast<float>(i), 2);
    Notify();
  }
  co_await Engine::NextFrame{};
}

// The new pair comes from the cache folder and is required; a missing one is reported here, so
// callers simply return on false. The old pair comes from the installed folder and may be null, as
// before a first installation, in which case the comparison treats nothing as installed.
bool GameDownloader::LoadManifests(Manifests& m) {
  m.newResources = ResourcesManifest::Load(Common::GetCacheFileFullName(Common::RESOURCES_MANIFEST_FILE_NAME, mGame));
  // A manifest of another version must not be installed under the catalogue's.
  if (m.newResources && mCatalogueVersion && m.newResources->RawData &&
      static_cast<int64_t>(m.newResources->RawData->Version) != *mCatalogueVersion) {
    Engine::Log::Error("GameDownloader: the new ResourcesManifest of " + Engine::Log::Quote(GamePackName) + " holds version " +
                       Engine::Format::UInt(m.newResources->RawData->Version) + " where the catalogue names " +
                       Engine::Format::Int(*mCatalogueVersion));
    // Dropping it sends a version mismatch down the same path as a manifest that cannot be loaded.
    m.newResources.reset();
  }
  if (!m.newResources) {
    Error(emErrorCode::LoadNewResourcesManiFestFailed, "Can't load new verion ResourcesManifest!");
    return false;
  }
  m.oldResources = Common::LoadResourcesManifest(mGame);
  m.newPackages = Common::LoadMainManifestByPath(Common::GetCacheFileFullName(Common::MAIN_MANIFEST_FILE_NAME, mGame));
  if (!m.newPackages) {
    Error(emErrorCode::LoadNewMainManifestFailed, "Can't find new version MainManifest!");
    return false;
  }
  m.oldPackages = Common::LoadMainManifest(mGame);
  return true;
}

// A name without a record in the manifest does not match, since there is no size or checksum to
// hold the file against.
bool GameDownloader::FileMatches(const std::string& path, const std::string& name, const ResourcesManifest& manifest) {
  std::shared_ptr<ResourcesManifest::AssetBundle> record = manifest.Find(name);
  std::string why;
  return record && !path.empty() && AssetBundleDownloader::Matches(path, record->Size, record->Crc, why);
}

// Empty when there is no ready folder or the join refuses the name. Exists and FileMatches both
// answer false to an empty path, so callers pass the result on untested.
std::string GameDownloader::ReadyFile(const std::string& name) const {
  std::string path;
  if (mReadyFolder.empty() || !ContentPath::Join(mReadyFolder, name, path)) return "";
  return path;
}

// Sorts every known name into fetch, delete or leave alone. LoadManifests must have succeeded
// first, because both new manifests are used here without a null test.
GameDownloader::Difference GameDownloader::CompareAssetBundleDifference(const Manifests& m) const {
  Difference diff;
  // Every name with where it is listed, in the order names first appear:
  // 1 old package manifest, 2 new package manifest, 4 old content manifest, 8 new content manifest.
  std::vector<std::string> order;
  std::unordered_map<std::string, int> bits;
  // emplace leaves an existing entry as it is and reports added only on the first sight of a name,
  // so order holds no duplicates while the bits pile up. A package known everywhere ends with 1 +
  // 2 + 4 + 8 = 15, a new one with 2 + 8 = 10, a dropped one with 1 + 4 = 5.
  auto mark = [&](const std::string& name, int bit) {
    auto [it, added] = bits.emplace(name, 0);
    if (added) order.push_back(name);
    it->second |= bit;
  };
  auto markTable = [&](const std::shared_ptr<ResourcesManifest>& manifest, int bit) {
    if (manifest && manifest->RawData && manifest->RawData->AssetBundles)
      for (const auto& [name, record] : *manifest->RawData->AssetBundles) mark(name, bit);
  };
  if (m.oldPackages)
    for (const std::string& name : m.oldPackages->GetAllAssetBundles()) mark(name, 1);
  for (const std::string& name : m.newPackages->GetAllAssetBundles()) mark(name, 2);
  markTable(m.oldResources, 4);
  markTable(m.newResources, 8);
  // Unless both old manifests are there, nothing counts as installed and every listed package is
  // fetched, even if its file exists.
  const bool installed = m.oldPackages && m.oldResources && m.oldResources->RawData &&
                         m.oldResources->RawData->AssetBundles;

  for (const std::string& name : order) {
    const int b = bits[name];
    // Neither new manifest lists the name: 5 & 10 is 0, so the dropped package of the example
    // lands here. A name known only to the old content manifest (4) is neither deleted nor
    // fetched.
    if ((b & (2 | 8)) == 0) {
      // Gone from the new version; what the old package manifest listed is deleted.
      if (b & 1) diff.remove.push_back(name);
      continue;
    }
    const std::string local = Common::GetFileFullName(name, mGame);
    std::shared_ptr<ResourcesManifest::AssetBundle> record = m.newResources->Find(name);
    std::error_code ec;
    // Every condition has to hold, so the new package of the example (10) fails on bits 4 and 1
    // and is fetched. If file_size fails, it returns the largest unsigned value, which the cast
    // turns into -1; that equals no real size, so the package is fetched again.
    const bool upToDate =
        installed && Exists(local) && (b & 4) && (b & 1) && (b & 2) &&
        HashText(m.oldPackages, name) == HashText(m.newPackages, name) &&
        // A file of another length is not the package, whatever the manifests say.
        (!record || static_cast<int64_t>(fs::file_size(local, ec)) == record->Size);
    if (!upToDate) diff.download.push_back(name);
  }
  return diff;
}

// Narrows the list to what still has to be transferred. Callers keep the full list for installing,
// because packages from an earlier run must be moved in as well.
std::vector<std::string> GameDownloader::NotYetArrived(const std::vector<std::string>& names, const Manifests& m) const {
  std::vector<std::string> rest = names;
  // Packages that arrived in an earlier, failed run count only while they still match.
  DownloadCache cache;
  // Without a readable, filled cache nothing is known to have arrived, so the whole list is
  // fetched.
  if (DOWNLOADCACHE_FILE_PATH.empty() || !cache.Load(DOWNLOADCACHE_FILE_PATH) || !cache.HasData()) return rest;
  // The recorded hash must equal the new manifest's, which rules out a package kept from another
  // version. The file itself must then match, either in the ready folder or at its final place,
  // where an interrupted installation may already have moved it.
  std::erase_if(rest, [&](const std::string& name) {
    std::optional<std::string> hash = cache.GetHash(name);
    return hash && !hash->empty() && *hash == HashText(m.newPackages, name) &&
           (FileMatches(ReadyFile(name), name, *m.newResources) ||
            FileMatches(Common::GetFileFullName(name, mGame), name, *m.newResources));
  });
  return rest;
}

// Moves the packages in one by one. A failure midway leaves those already moved where they are,
// and a retry accepts them through the check of the final path.
bool GameDownloader::InstallArrived(const std::vector<std::string>& names, const std::vector<std::string>& fetched,
                                    const ResourcesManifest& manifest) {
  for (const std::string& name : names) {
    const std::string from = ReadyFile(name), to = Common::GetFileFullName(name, mGame);
    std::error_code ec;
    // This run's packages were checked as they arrived; an earlier run's must still match.
    const bool ready = Exists(from) && (std::find(fetched.begin(), fetched.end(), name) != fetched.end() ||
                                        FileMatches(from, name, manifest));
    if (!ready) {
      // Moved in by a run that stopped before its manifests: it is there already.
      if (FileMatches(to, name, manifest)) {
        // A leftover ready file that failed its check is removed, as the installed one already
        // matches; a missing file is no error here.
        fs::remove(from, ec);
        continue;
      }
      Error(emErrorCode::DownloadAssetBundleFailed, name + " did not arrive");
      return false;
    }
    if (to.empty() || !ContentPath::AllowsWrite("GameDownloader.Install", to, Common::PATH())) {
      Error(emErrorCode::DownloadAssetBundleFailed, "cannot install " + name);
      return false;
    }
    // The result is not tested because rename overwrites ec, and it fails by itself when the
    // folder is missing.
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) {
      Error(emErrorCode::DownloadAssetBundleFailed, "cannot move " + from + " to " + to + ": " + ec.message());
      return false;
    }
  }
  return true;
}

Engine::Routine GameDownloader::StartDownloadPack() {
  if (IsFailed()) co_return;
  // The total is unknown until the downloader has started, so progress reads 0 during the
  // comparison.
  SetValues(0, 0);
  Notify();
  if (mGame.empty()) {
    Error(emErrorCode::InvalidPackageName, "");
    co_return;
  }
  Manifests manifests;
  if (!LoadManifests(manifests)) co_return;
  Difference diff = CompareAssetBundleDifference(manifests);
  // A reference into diff: the filter below shrinks the very list that is later installed, not a
  // copy.
  std::vector<std::string>& install = diff.download;
  const std::vector<std::string>& remove = diff.remove;
  // For every game but the main app, names containing MAINAPP are dropped before the fetch list is
  // made, so they are neither fetched nor installed in this step.
  if (mGame != Common::MAINAPP)
    std::erase_if(install, [](const std::string& name) { return name.find(Common::MAINAPP) != std::string::npos; });
  const std::vector<std::string> fetch = NotYetArrived(install, manifests);

  if (fetch.empty()) {
    Engine::Log::Info("local files are right, no need to download again");
  } else {
    Engine::Log::Info("--> download_files count: " + Engine::Format::Int(static_cast<int64_t>(fetch.size())));
    ab_download_ = std::make_unique<AssetBundleDownloader>(current_url_, AssetBundleDownloader::CONCURRENCE_DOWNLOAD_NUMBER);
    ab_download_->StagingRoot = mCacheFolder + "/" + STAGING_FOLDER_NAME;
    // Checked packages wait beside the new manifests; the installed version stays whole until all arrived.
    ab_download_->Start(mReadyFolder, fetch, manifests.newResources);
    // The transfers run on worker threads, so this loop only reads their atomics once a frame and
    // passes the figures to OnUpdate from the coroutine.
    while (!ab_download_->IsDone.load()) {
      SetValues(static_cast<float>(ab_download_->CompletedSize.load()), static_cast<float>(ab_download_->TotalSize.load()));
      Notify();
      co_await Engine::NextFrame{};
    }
    // The downloader sets its error before IsDone, so the outcome is final here. On failure the
    // object is kept, because SaveDownloadCacheData asks it later which packages were completed.
    if (ab_download_->IsFailed()) {
      Error(emErrorCode::DownloadAssetBundleFailed, ab_download_->URL + " failed!");
      co_return;
    }
    co_await Engine::NextFrame{};
  }

  // Every package arrived: they move in, and only now do the ones the new version dropped go.
  if (!InstallArrived(install, fetch, *manifests.newResources)) co_return;
  // Deletes one file per frame. A file that cannot be deleted is logged and left behind without
  // failing the run.
  for (const std::string& name : remove) {
    const std::string path = Common::GetFileFullName(name, mGame);
    if (!Exists(path) || !ContentPath::AllowsWrite("GameDownloader.Delete", path, Common::PATH())) continue;
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) Engine::Log::Error("GameDownloader: cannot delete " + path + ": " + ec.message());
    co_await Engine::NextFrame{};
  }
}

// Makes the same comparison as the download but starts no package transfer. TotalSize is written
// only at the end, so a failed check leaves the 0 that Begin set.
Engine::Routine GameDownloader::GetTotalUpdateSize() {
  if (IsFailed()) co_return;
  SetValues(0, 0);
  Notify();
  Manifests manifests;
  if (!LoadManifests(manifests)) co_return;
  int64_t total = 0;
  // Compressed packages count with the bytes that are transferred: Size 100 with CompressSize 40
  // adds 40. A name without a record adds nothing.
  for (const std::string& name : NotYetArrived(CompareAssetBundleDifference(manifests).download, manifests))
    if (std::shared_ptr<ResourcesManifest::AssetBundle> record = manifests.newResources->Find(name))
      total += record->IsCompress ? record->CompressSize : record->Size;
  TotalSize = total;
  Engine::Log::Info("GetTotalDownloadSize:" + Engine::Format::Int(TotalSize));
  co_await Engine::NextFrame{};
}

Engine::Routine GameDownloader::StartCopyCacheFile() {
  if (IsFailed()) co_return;
  // Both files are staged beside their destinations first, then renamed in order:
  // a failed copy leaves the installed pair as it was.
  std::vector<std::pair<std::string, std::string>> staged;
  // Removes the waiting copies by their temporary names; the installed files are not touched.
  auto dropStaged = [&staged] {
    std::error_code ec;
    for (auto& [from, to] : staged) fs::remove(from, ec);
  };
  for (int i = 0; i < 2; ++i) {
    const std::string source = Common::GetCacheFileFullName(kManifestFiles[i], mGame);
    const std::string destination = Common::GetFileFullName(kManifestFiles[i], mGame);
    SetValues(static_cast<float>(i), 2);
    Notify();
    Engine::Log::Info("<color=blue>COPY:</color>\n" + source + "\n=>\n" + destination);
    std::string error;
    std::error_code ec;
    // The temporary copy lies in the destination's own folder, so the later rename stays within
    // one folder and does not have to copy data.
    const std::string incoming = destination + kIncomingSuffix;
    bool copied = !destination.empty() &&
                  ContentPath::AllowsWrite("GameDownloader.CopyCacheFile", destination, Common::PATH());
    if (copied) {
      fs::create_directories(fs::path(destination).parent_path(), ec);
      copied = FileHelper::CopyLocalFile(source, incoming, true, error);
    }
    if (!copied) {
      dropStaged();
      Error(emErrorCode::DownloadMainConfigFileFailed, "cannot copy " + source + " to " + destination + ": " + error);
      co_return;
    }
    staged.emplace_back(incoming, destination);
    co_await Engine::NextFrame{};
  }
  // Starts only after both copies succeeded. The order is that of kManifestFiles, the resources
  // manifest before the main one.
  for (size_t i = 0; i < staged.size(); ++i) {
    std::error_code ec;
    fs::rename(staged[i].first, staged[i].second, ec);
    if (ec) {
      // Copied out first, because the erase below shifts or destroys the entry it comes from.
      const std::string destination = staged[i].second;
      // Entries before i are already in place and leave the list. If the second rename fails, i is
      // 1, so the first entry goes and only the second waiting copy is deleted.
      staged.erase(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(i));
      dropStaged();
      Error(emErrorCode::DownloadMainConfigFileFailed, "cannot move the new " + destination + " into place: " + ec.message());
      co_return;
    }
  }
}

// Runs after success and failure alike, so unlike the other steps it does not return on an error
// but chooses what happens to the cache folder.
Engine::Routine GameDownloader::StartDispose() {
  SetValues(0, 1);
  Notify();
  if (IsFailed()) {
    Engine::Log::Error("Cache content as Download Errors Happened:" + ToString(ErrorCode));
    SaveDownloadCacheData();
  } else {
    std::error_code ec;
    // On success the whole folder goes, including the fetched manifests, the staging and ready
    // folders and DownloadCache.cfg, so no record of an earlier failure outlives it.
    if (!mCacheFolder.empty() && fs::exists(mCacheFolder, ec) &&
        ContentPath::AllowsWrite("GameDownloader.Dispose", mCacheFolder, Common::PATH()))
      fs::remove_all(mCacheFolder, ec);
    AssetBundleSubGameManager::Instance();
  }
  SetValues(1, 1);
  Notify();
  co_await Engine::NextFrame{};
}

// Notes which packages arrived before the failure, each with its hash, so that NotYetArrived can
// leave them out next time.
void GameDownloader::SaveDownloadCacheData() {
  std::error_code ec;
  if (mCacheFolder.empty() || !fs::is_directory(mCacheFolder, ec)) return;
  // The hashes come from the fetched manifest, as the installed one may describe an older version.
  // If it never arrived, there is no hash to record and nothing is saved.
  std::shared_ptr<Engine::AssetBundleManifest> manifest =
      Common::LoadMainManifestByPath(Common::GetCacheFileFullName(Common::MAIN_MANIFEST_FILE_NAME, mGame));
  if (!manifest) return;
  DownloadCache cache;
  // Earlier entries are read first, so the progress of several failed runs adds up. When there is
  // no file yet, the cache keeps its initial empty table.
  cache.Load(DOWNLOADCACHE_FILE_PATH);
  // Null when the run failed before the package step or had nothing to fetch; the earlier entries
  // are then written back as they were.
  if (ab_download_) {
    // The table is optional and a loaded file may have left it without a value, so it is created
    // before the loop uses it.
    if (!cache.Data->AssetBundles) cache.Data->AssetBundles.emplace();
    for (const std::string& name : ab_download_->CompleteDownloads()) {
      Engine::Hash128 hash = manifest->GetAssetBundleHash(name);
      if (!hash.isValid() || cache.IsExist(name)) continue;
      auto entry = std::make_shared<DownloadCacheData::AssetBundle>();
      entry->AssetBundleName = name;
      entry->Hash = hash.ToString();
      Engine::Log::Info(Engine::Format::Int(static_cast<int64_t>(cache.Data->AssetBundles->size())) +
                        " - Cache Add:" + name);
      cache.Data->AssetBundles->Set(name, entry);
    }
  }
  // An empty table is not written, so a run in which nothing arrived creates no file.
  if (cache.HasData()) cache.Save(DOWNLOADCACHE_FILE_PATH);
}
