#include "content/downloads/AssetBundleDownloader.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "content/downloads/Compress.h"
#include "content/paths/ContentPath.h"
#include "content/downloads/WebRequestDownload.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/AtomicFile.h"
#include "framework/files/CryptUtils.h"

namespace {

namespace fs = std::filesystem;
using Lock = std::lock_guard<std::recursive_mutex>;

const std::string kPartialSuffix = WebRequestDownload::ContentDownload::TEMP_EXTENSION_NAME;
const std::string kRecordSuffix = kPartialSuffix + WebRequestDownload::ContentDownload::RECORD_EXTENSION_NAME;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  if (!path.empty()) fs::remove(path, ec);
}

// Renames from over to in one step; across file systems a copy renamed into place.
bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& why) {
  std::error_code ec;
  fs::create_directories(fs::path(to).parent_path(), ec);
  fs::rename(from, to, ec);
  if (!ec) return true;
  std::string error;
  const bool copied = Engine::AtomicFile::Copy(from, to, error);
  RemoveFile(from);
  if (!copied) why = "cannot move it into place: " + ec.message() + ", " + error;
  return copied;
}

}  // namespace

AssetBundleDownloader::AssetBundleDownloader(std::string url, int32_t concurrence_download_number)
    : URL(std::move(url)), mConcurrence(std::max(1, concurrence_download_number)) {
  Engine::WebRequest::SetMaxConnectionsPerServer(concurrence_download_number);
}

AssetBundleDownloader::~AssetBundleDownloader() {
  std::vector<std::unique_ptr<Slot>> slots;
  {
    Lock lock(lock_obj_);
    mStopped = true;
    slots.swap(downloads_);
  }
  // Outside the queue's lock: a callback in flight takes it, finds no slot and returns.
  // The newest transfers first: one waiting for the connection must not take it
  // when the one holding it lets go.
  while (!slots.empty()) slots.pop_back();
  // No transfer can end any more, so no checker starts: the one running finishes
  // its package, and what was not checked must not stay behind as if it had been.
  mChecker.Cancel();
  mChecker.Wait();
  for (int i : mChecks) {
    RemoveFile(mJobs[static_cast<size_t>(i)].staged);
    RemoveFile(mJobs[static_cast<size_t>(i)].unpacked);
  }
}

bool AssetBundleDownloader::Start(const std::string& root, const std::string& assetbundlename,
                                  std::shared_ptr<const ResourcesManifest> resources_manifest) {
  return Start(root, std::vector<std::string>{assetbundlename}, std::move(resources_manifest));
}

bool AssetBundleDownloader::Start(const std::string& root, const std::vector<std::string>& assetbundles,
                                  std::shared_ptr<const ResourcesManifest> resources_manifest) {
  Lock lock(lock_obj_);
  if (mStarted) {
    // The callbacks of the first run would still act on the second.
    Engine::Log::Error("AssetBundleDownloader: Start -> already started; a queue runs once");
    return false;
  }
  mStarted = true;
  if (!resources_manifest) {
    ErrorCode.store(emErrorCode::ParameterError);
    IsDone.store(true);
    Engine::Log::Error("AssetBundleDownloader: Start -> resources_manifest is null");
    return false;
  }
  resources_manifest_ = std::move(resources_manifest);
  InitializeDownload(root, assetbundles);
  UpdateState();
  DownloadAll(nullptr);
  return true;
}

void AssetBundleDownloader::InitializeDownload(const std::string& root, const std::vector<std::string>& assetbundles) {
  Root = root;
  if (StagingRoot.empty()) ContentPath::Join(Root, ".incoming", StagingRoot);
  IsDone.store(false);
  ErrorCode.store(emErrorCode::None);
  mComplete.clear();
  mFailed.clear();
  CompletedSize.store(0);
  int64_t total = 0;
  std::unordered_set<std::string> names, files;
  for (const std::string& name : assetbundles) {
    if (!names.insert(name).second) {
      Engine::Log::Warning("AssetBundleDownloader.Download - AssetBundleName is repeated, fetched once. ->" + Engine::Log::Quote(name));
      continue;
    }
    Job job;
    job.name = name;
    std::shared_ptr<ResourcesManifest::AssetBundle> record = resources_manifest_->Find(name);
    if (!record) {
      Engine::Log::Warning("AssetBundleDownloader.Download - AssetBundleName is invalid. ->" + Engine::Log::Quote(name));
      job.state = JobState::Failed;
    } else {
      total += record->IsCompress ? record->CompressSize : record->Size;
      job.compressed = record->IsCompress;
      job.file = job.compressed ? Compress::GetCompressFileName(name) : name;
      job.size = record->Size;
      job.transferSize = job.compressed ? record->CompressSize : record->Size;
      job.crc = record->Crc;
      if (!Plan(job, files)) job.state = JobState::Failed;
    }
    if (job.state == JobState::Failed) {
      mFailed.push_back(name);
      ErrorCode.store(emErrorCode::DownloadFailed);
    }
    mJobs.push_back(std::move(job));
  }
  TotalSize.store(total);
  Engine::Log::Info("Download AssetBundle Size:" + Engine::Format::Int(total));
}

bool AssetBundleDownloader::Plan(Job& job, std::unordered_set<std::string>& files) const {
  // A name ending like a partial file or its record would be overwritten by another's transfer.
  for (const std::string& suffix : {kPartialSuffix, kRecordSuffix}) {
    if (EndsWith(job.name, suffix)) {
      Engine::Log::Error("AssetBundleDownloader: refused package \"" + Engine::Log::Quote(job.name) + "\": it ends in " + suffix);
      return false;
    }
  }
  // The path rule logs a refused name.
  if (!ContentPath::Join(Root, job.name, job.final) || !ContentPath::Join(StagingRoot, job.file, job.staged) ||
      (job.compressed && !ContentPath::Join(StagingRoot, job.name, job.unpacked)))
    return false;
  // "a" compressed and "a.7z" plain would share one transfer file.
  if (!files.insert(job.file).second || (job.compressed && !files.insert(job.name).second)) {
    Engine::Log::Error("AssetBundleDownloader: refused package \"" + Engine::Log::Quote(job.name) + "\": its file " + Engine::Log::Quote(job.file) +
                       " is another package's");
    return false;
  }
  return true;
}

void AssetBundleDownloader::DownloadAll(WebRequestDownload* requester) {
  // A transfer that fails inside Start calls back into here; the outer loop goes on.
  if (mStarting) {
    mStartAgain = true;
    return;
  }
  mStarting = true;
  do {
    mStartAgain = false;
    while (!mStopped && mNext < mJobs.size()) {
      Job& job = mJobs[mNext];
      if (job.state != JobState::Pending) {
        ++mNext;
        continue;
      }
      Slot* slot = GetIdleDownload(requester);
      if (!slot) break;
      slot->job = static_cast<int>(mNext++);
      job.state = JobState::Transferring;
      Engine::Log::Info("<color=green>FILE</color>:\n" + URL + job.file + " \n=>\n" + Root + "/" + job.file);
      // A server may send no more than the manifest allows; the transfer stops there.
      slot->download->maxLength = std::max<int64_t>(0, job.transferSize);
      // Only this is captured: the transfer replaces its callbacks at every Start,
      // also while one of them runs.
      slot->download->Start(
          StagingRoot, job.file, job.size,
          [this](WebRequestDownload* d, int64_t bytes, float, float) { _DownloadNotify(d, bytes); },
          [this](WebRequestDownload* d) { _DownloadError(d); }, 0);
    }
  } while (mStartAgain && !mStopped);
  mStarting = false;
}

AssetBundleDownloader::Slot* AssetBundleDownloader::GetIdleDownload(WebRequestDownload* requester) {
  // Only the transfer whose callback runs, or a new one: another transfer may
  // still be inside its closing callbacks, waiting for this lock.
  if (requester)
    if (Slot* slot = SlotOf(requester); slot && slot->job < 0) return slot;
  // One transfer more than the connection limit: it is set up (its request made,
  // its partial file opened, its worker started) while another holds the
  // connection, and takes the connection the moment that one lets it go.
  if (downloads_.size() > static_cast<size_t>(mConcurrence)) return nullptr;
  auto slot = std::make_unique<Slot>();
  slot->download = std::make_unique<WebRequestDownload>(URL);
  slot->download->trustedHopsOnly = true;  // packages carry scripts
  downloads_.push_back(std::move(slot));
  return downloads_.back().get();
}

AssetBundleDownloader::Slot* AssetBundleDownloader::SlotOf(const WebRequestDownload* d) {
  for (auto& slot : downloads_)
    if (slot->download.get() == d) return slot.get();
  return nullptr;
}

void AssetBundleDownloader::_DownloadNotify(WebRequestDownload* d, int64_t size) {
  CompletedSize += size;
  // A block of a running transfer needs nothing else, and must not wait for the
  // lock while another transfer's callback starts the next package under it.
  if (!d->isDone()) return;
  Lock lock(lock_obj_);
  Slot* slot = SlotOf(d);
  if (slot && slot->job >= 0 && d->isDone() && d->errorCode.load() == WebRequestDownload::ErrorCodeEnum::None)
    TransferEnded(*slot, true, "");
}

void AssetBundleDownloader::_DownloadError(WebRequestDownload* d) {
  Lock lock(lock_obj_);
  Slot* slot = SlotOf(d);
  if (slot && slot->job >= 0 && d->isDone()) TransferEnded(*slot, false, d->ErrorText());
}

void AssetBundleDownloader::TransferEnded(Slot& slot, bool succeeded, const std::string& why) {
  const int index = slot.job;
  Job& job = mJobs[static_cast<size_t>(index)];
  slot.job = -1;
  if (succeeded) {
    job.state = JobState::Checking;
    bool start = false;
    {
      std::lock_guard<std::mutex> lock(mCheckMutex);
      mChecks.push_back(index);
      start = !std::exchange(mChecking, true);
    }
    if (start)
      mChecker = Engine::WorkerPool::Shared().Submit(Engine::JobKind::Compute,
                                                     [this](const std::stop_token& stop) { CheckLoop(stop); });
  } else {
    Engine::Log::Info("AssetBundleDownloader: Download Failed ->" + URL + job.file + "  has " +
                      Engine::Format::Int(static_cast<int64_t>(PendingCount())));
    Engine::Log::Error("FAILED:\n" + URL + job.file + "      <----" + why);
    DownloadFailed(job, "");
  }
  DownloadAll(slot.download.get());
  UpdateState();
}

void AssetBundleDownloader::DownloadSucceed(Job& job) {
  job.state = JobState::Completed;
  mComplete.push_back(job.name);
  Engine::Log::Info("AssetBundleDownloader: Download Succeed ->" + job.name + "  has " +
                    Engine::Format::Int(static_cast<int64_t>(PendingCount())));
}

void AssetBundleDownloader::DownloadFailed(Job& job, const std::string& why) {
  job.state = JobState::Failed;
  mFailed.push_back(job.name);
  if (!why.empty()) Engine::Log::Error("AssetBundleDownloader: " + job.name + " failed: " + why);
  ErrorCode.store(emErrorCode::DownloadFailed);
}

size_t AssetBundleDownloader::PendingCount() const {
  return static_cast<size_t>(std::count_if(mJobs.begin(), mJobs.end(), [](const Job& job) {
    return job.state == JobState::Pending || job.state == JobState::Transferring || job.state == JobState::Checking;
  }));
}

void AssetBundleDownloader::UpdateState() {
  if (IsDone.load()) return;
  bool busy = false, pending = false;
  for (const Job& job : mJobs) {
    busy = busy || job.state == JobState::Transferring || job.state == JobState::Checking;
    pending = pending || job.state == JobState::Pending;
  }
  if (busy || (pending && !mStopped)) return;
  for (size_t i = 0; i < mFailed.size(); ++i)
    Engine::Log::Error("FAILED ==>" + mFailed[i] + "  <= " + Engine::Format::Int(static_cast<int64_t>(i)));
  // A stopped queue that left packages behind did not download what it was asked to.
  if (!mFailed.empty() || pending) ErrorCode.store(emErrorCode::DownloadFailed);
  IsDone.store(true);
}

void AssetBundleDownloader::Abort() { Stop(true); }

void AssetBundleDownloader::Cancel() { Stop(false); }

void AssetBundleDownloader::Stop(bool abort) {
  std::vector<WebRequestDownload*> transfers;
  {
    Lock lock(lock_obj_);
    mStopped = true;
    for (auto& slot : downloads_) transfers.push_back(slot->download.get());
    if (mStarted) UpdateState();
  }
  // Without the queue's lock: a transfer calls back holding its own lock first.
  // Newest first, as in the destructor. A transfer still waiting for its response
  // is aborted even by a cancel: cancelling it would still send its request.
  for (auto it = transfers.rbegin(); it != transfers.rend(); ++it) {
    WebRequestDownload* d = *it;
    bool responded = false;
    {
      std::lock_guard<std::recursive_mutex> held(d->lock_obj_->mutex);
      responded = d->contentFile && d->contentFile->_hasWebResponse;
    }
    abort || !responded ? d->Abort() : d->Cancel();
  }
}

std::vector<std::string> AssetBundleDownloader::ImcompleteDownloads() const {
  Lock lock(lock_obj_);
  std::vector<std::string> names;
  for (const Job& job : mJobs)
    if (job.state == JobState::Pending || job.state == JobState::Transferring || job.state == JobState::Checking)
      names.push_back(job.name);
  return names;
}

std::vector<std::string> AssetBundleDownloader::CompleteDownloads() const {
  Lock lock(lock_obj_);
  return mComplete;
}

std::vector<std::string> AssetBundleDownloader::FailedDownloads() const {
  Lock lock(lock_obj_);
  return mFailed;
}

bool AssetBundleDownloader::Matches(const std::string& path, int64_t size, uint32_t crc, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = "no file " + path;
    return false;
  }
  const auto length = static_cast<int64_t>(fs::file_size(path, ec));
  if (ec || length != size) {
    why = Engine::Format::Int(length) + " bytes where the manifest says " + Engine::Format::Int(size);
    return false;
  }
  if (crc == 0) return true;
  std::optional<int32_t> actual = CryptUtils::CRC32FromFile(path);
  if (!actual || static_cast<uint32_t>(*actual) != crc) {
    why = "CRC " + (actual ? Engine::Format::UInt(static_cast<uint32_t>(*actual)) : std::string("unreadable")) +
          " where the manifest says " + Engine::Format::UInt(crc);
    return false;
  }
  return true;
}

void AssetBundleDownloader::CheckLoop(const std::stop_token& stop) {
  for (;;) {
    int index = -1;
    {
      std::lock_guard<std::mutex> lock(mCheckMutex);
      // Stopped: the queue goes, and deletes what is left.
      if (stop.stop_requested() || mChecks.empty()) {
        mChecking = false;
        return;
      }
      index = mChecks.front();
      mChecks.pop_front();
    }
    // The fixed parts of a job are read without the lock; only its state changes.
    std::string why;
    const bool ok = Finish(mJobs[static_cast<size_t>(index)], why);
    Lock lock(lock_obj_);
    Job& job = mJobs[static_cast<size_t>(index)];
    if (ok)
      DownloadSucceed(job);
    else
      DownloadFailed(job, why);
    UpdateState();
  }
}

bool AssetBundleDownloader::Finish(const Job& job, std::string& why) const {
  std::string candidate = job.staged;
  if (job.compressed) {
    if (job.size <= 0) {
      why = "the manifest gives no unpacked size";
      RemoveFile(job.staged);
      return false;
    }
    // The header may declare no more than the manifest's size.
    const bool unpacked = Compress::DecompressFile(job.staged, job.unpacked, static_cast<uint64_t>(job.size));
    RemoveFile(job.staged);
    if (!unpacked) {
      RemoveFile(job.unpacked);
      why = "the archive does not unpack";
      return false;
    }
    candidate = job.unpacked;
  }
  if (!Matches(candidate, job.size, job.crc, why)) {
    RemoveFile(candidate);
    why = "it does not match the manifest: " + why;
    return false;
  }
  return MoveIntoPlace(candidate, job.final, why);
}
