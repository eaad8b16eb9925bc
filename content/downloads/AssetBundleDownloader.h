#pragma once
// Downloads a list of one game's content packages from the resource server
// with resumable transfers (docs/architecture.md, "content/downloads").
//
// Transfers land in a staging folder; a worker of the queue then unpacks a
// compressed package and checks it against its manifest record (Size, and Crc
// when not 0) outside every lock, and only a package that matches is moved to
// its final name under Root. A mismatch, a failed transfer or a failed unpack
// is a failed package: its files are deleted and the queue ends DownloadFailed.
//
// The owner starts, cancels, aborts and reads the queue on the main thread; the
// transfers call back on their worker threads, where the queue starts its next
// package on the same transfer object. A queue runs once: make a new one for
// every run.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "content/paths/ResourcesManifest.h"
#include "content/emErrorCode.h"
#include "engine/core/WorkerPool.h"

class WebRequestDownload;

class AssetBundleDownloader {
 public:
  static constexpr int32_t CONCURRENCE_DOWNLOAD_NUMBER = 1;

  // Sets the HTTP client's process-wide limit of simultaneous transfers per
  // server to concurrence_download_number; the queue runs at most that many.
  AssetBundleDownloader(std::string url, int32_t concurrence_download_number);
  // Ends the transfers without callbacks and waits for the package being
  // checked; packages transferred but not yet checked are deleted, never left
  // unchecked under their final names.
  ~AssetBundleDownloader();
  AssetBundleDownloader(const AssetBundleDownloader&) = delete;
  AssetBundleDownloader& operator=(const AssetBundleDownloader&) = delete;

  // The list is copied. Without a manifest: done at once with ParameterError,
  // false. A name the manifest does not list, one refused by the path rule, or
  // one whose files would clash with another's fails at once; a repeated name
  // is fetched once. False (logged) for a second Start.
  bool Start(const std::string& root, const std::vector<std::string>& assetbundles,
             std::shared_ptr<const ResourcesManifest> resources_manifest);
  bool Start(const std::string& root, const std::string& assetbundlename,
             std::shared_ptr<const ResourcesManifest> resources_manifest);
  // Both end the running transfers (Abort at once, Cancel at their next read)
  // and start nothing new; the queue is then done with DownloadFailed.
  void Abort();
  void Cancel();

  // Whether the file is the package the record describes: its length is Size
  // and, when Crc is not 0, its CRC-32 is Crc. why tells the difference.
  static bool Matches(const std::string& path, int64_t size, uint32_t crc, std::string& why);

  bool IsFailed() const { return ErrorCode.load() != emErrorCode::None; }
  // Names still pending (not yet finished), in request order; names that finished
  // and that failed, in the order they did (plain package names, never ".7z").
  std::vector<std::string> ImcompleteDownloads() const;
  std::vector<std::string> CompleteDownloads() const;
  std::vector<std::string> FailedDownloads() const;

  const std::string URL;
  // Set by Start before any transfer runs.
  std::string Root;
  // Where transfers land before their check; empty: Root + "/.incoming". Set
  // before Start. A failed run keeps its partial files there for the next one.
  std::string StagingRoot;
  // ErrorCode is set before IsDone.
  std::atomic<bool> IsDone{false};
  std::atomic<emErrorCode> ErrorCode{emErrorCode::None};
  // Body bytes of every progress callback since Start; the manifest's size of the
  // requested packages (CompressSize for compressed ones).
  std::atomic<int64_t> CompletedSize{0};
  std::atomic<int64_t> TotalSize{0};

 private:
  enum class JobState { Pending, Transferring, Checking, Completed, Failed };
  // One requested package; all but state are fixed at Start.
  struct Job {
    std::string name;
    std::string file;      // name, or name + ".7z" for a compressed package
    std::string staged;    // StagingRoot/file
    std::string unpacked;  // StagingRoot/name (compressed packages)
    std::string final;     // Root/name
    bool compressed = false;
    int64_t size = 0;
    int64_t transferSize = 0;  // what the manifest allows the transfer: Size, or CompressSize; 0 unknown
    uint32_t crc = 0;
    JobState state = JobState::Pending;
  };
  struct Slot {
    std::unique_ptr<WebRequestDownload> download;
    int job = -1;  // the job whose transfer runs; -1 idle
  };

  void InitializeDownload(const std::string& root, const std::vector<std::string>& assetbundles);
  // Paths of a job through the path rule; false (logged) when refused or clashing.
  bool Plan(Job& job, std::unordered_set<std::string>& files) const;
  void DownloadAll(WebRequestDownload* requester);
  Slot* GetIdleDownload(WebRequestDownload* requester);
  Slot* SlotOf(const WebRequestDownload* d);
  void _DownloadNotify(WebRequestDownload* d, int64_t size);
  void _DownloadError(WebRequestDownload* d);
  void TransferEnded(Slot& slot, bool succeeded, const std::string& why);
  void DownloadSucceed(Job& job);
  void DownloadFailed(Job& job, const std::string& why);
  void UpdateState();
  size_t PendingCount() const;
  void Stop(bool abort);

  // The checker: a pool job, while packages wait for their check, that unpacks and
  // checks them one after another, outside the locks.
  void CheckLoop(const std::stop_token& stop);
  bool Finish(const Job& job, std::string& why) const;

  const int32_t mConcurrence;
  std::shared_ptr<const ResourcesManifest> resources_manifest_;
  mutable std::recursive_mutex lock_obj_;  // the queue's lock; taken after a transfer's
  std::vector<Job> mJobs;
  std::vector<std::unique_ptr<Slot>> downloads_;
  std::vector<std::string> mComplete, mFailed;
  size_t mNext = 0;  // the first job not yet handed to a transfer
  bool mStarted = false;
  bool mStopped = false;
  bool mStarting = false, mStartAgain = false;  // DownloadAll runs as a loop, not a recursion

  std::mutex mCheckMutex;  // leaf lock of the check queue
  std::deque<int> mChecks;
  bool mChecking = false;   // a checker job has been started and has not ended
  Engine::JobHandle mChecker;  // the newest checker job; set under the queue's lock
};
