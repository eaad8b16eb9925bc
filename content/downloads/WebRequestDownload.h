#pragma once
// A resumable download of one file over HTTP into a folder (docs/architecture.md,
// "content/downloads"; the partial file and its record in docs/formats.md).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "content/downloads/ErrorCodeEnum.h"
#include "engine/core/PerRun.h"
#include "engine/net/TransferOutcome.h"
#include "engine/routine/Routine.h"

namespace Engine {
class WebRequest;
}

// Fetches url + localName into rootPath/localName through a partial file named after
// it with ".download" appended, beside a small record (".download.meta") of the full
// URL and the server's validator (ETag, else Last-Modified). A transfer that stops
// keeps the partial file with a 32-byte trailer; a later attempt, also after a restart
// or a kill, continues it only for the same URL and only while the server's file is
// the same one (Range with If-Range). Cuts, stalls, connection failures and 5xx
// answers are retried at once, up to MAX_RETRIES times with a growing wait. The final
// file is replaced only by a whole body of the announced length.
//
// Start, StartYield, Abort and Cancel come from the main thread or from this download's
// own callbacks. The callbacks run on the transfer's worker thread (or on the calling
// thread for failures found by Start and Abort), with the download's lock held; the
// lock is re-entrant, so they may start the download again. isDone and errorCode may
// be read from any thread without the lock; errorCode is set before isDone.
class WebRequestDownload {
 public:
  using ErrorCodeEnum = ::ErrorCodeEnum;
  // (download, bytes of the block, average KB/s since the request was sent, progress 0..1)
  using DownloadUpdateCallback = std::function<void(WebRequestDownload* download, int64_t bytes, float speed,
                                                    float progress)>;
  using DownloadErrorCallback = std::function<void(WebRequestDownload* download)>;

  // The partial file of one transfer and its record.
  class ContentDownload {
   public:
    enum class ContentStateEnum : int32_t { Downloading = 0, Canceling = 1, Completed = 2, Failed = 3 };

    static constexpr int FILE_LAST_MODIFIED_SIZE = 32;
    static constexpr int BUFFER_SIZE = 1024;
    static inline const std::string TEMP_EXTENSION_NAME = ".download";
    // Appended to the partial file's name.
    static inline const std::string RECORD_EXTENSION_NAME = ".meta";
    // A running transfer writes its record once this much body or time has passed,
    // so that a kill loses at most that much.
    static constexpr int64_t CHECKPOINT_BYTES = 1 << 20;
    static constexpr int CHECKPOINT_MILLISECONDS = 1000;

    // What is kept of the response that delivers the body.
    struct Response {
      long statusCode = 0;
      int64_t lastModified = 0;  // ticks, local time
      std::string etag;          // as sent; "" when none
      std::string lastModifiedText;
    };
    // The record beside the partial file.
    struct Record {
      std::string url;
      std::string etag;
      std::string lastModified;
      int64_t length = 0;    // body bytes kept
      int64_t trailer = -1;  // ticks of the trailer after them; -1: none yet (a running transfer)
    };

    ContentDownload(std::string fileName, std::string url, bool isNew);
    ~ContentDownload();
    ContentDownload(const ContentDownload&) = delete;
    ContentDownload& operator=(const ContentDownload&) = delete;

    bool _hasWebResponse = false;  // a body response of the request in flight is attached
    Response _webResponse;
    std::string fileFullName;
    std::string url;  // where the body comes from, in full
    int fs = -1;  // the partial file, read-write; -1 when it could not be opened
    int64_t lastModified = 0;  // ticks of the trailer of a resumed file, else 0 (0001-01-01)
    int64_t lastTimeCompletedLength = 0;  // body bytes kept from an earlier attempt
    ContentStateEnum state = ContentStateEnum::Downloading;

    std::string tempFileFullName() const { return fileFullName + TEMP_EXTENSION_NAME; }
    std::string recordFileName() const { return tempFileFullName() + RECORD_EXTENSION_NAME; }
    void OpenFile(bool isNew, bool failedRetry);
    bool ReadLastModified(int64_t& ticks);
    bool WriteLastModified(int64_t ticks);
    // False when a complete file could not be moved to the final name.
    bool Close();
    bool CloseFile(int64_t ticks);

    // Our additions: the response that delivers the body; the body written so far.
    void Attach(const Response& response);
    bool Truncate(int64_t length, std::string& error);
    bool Write(const uint8_t* data, size_t size, std::string& error);
    int64_t bodyLength() const { return mPosition; }
    // The If-Range value for the bytes kept: a strong ETag, else the Last-Modified
    // text; "" when the server gave neither, so that nothing can be continued.
    std::string Validator() const;
    // Whether the answer carries a validator other than the one of the bytes kept.
    bool Contradicts(const Response& response) const;
    // Forgets the bytes kept: the file and its record start from byte 0.
    bool StartOver(std::string& error);
    // Writes the record once the transfer has run long enough to be worth resuming.
    void Checkpoint();
    // Closes and deletes the partial file and its record: its bytes cannot be continued.
    void Discard();

   private:
    enum class Disk { None, Running, Stopped };  // what the record on disk says
    bool ReadRecord(Record& record) const;
    bool WriteRecord(int64_t trailer);
    void RemoveRecord();
    int64_t TrailerTicks() const;

    std::string mEtag, mLastModifiedText;  // the validator of the bytes in the file
    int64_t mPosition = 0;  // where the next body byte goes
    Disk mDisk = Disk::None;
    bool mTouched = false;  // the file changed since it was opened
    int64_t mCheckpointFrom = 0;
    std::chrono::steady_clock::time_point mCheckpointAt;
  };

  // StartYield's wait: holds until the download is done and its end was reported, so
  // the waiting routine goes on after the error and progress callbacks, never between.
  struct WaitForWebRequestDownload : Engine::WaitWhile {
    explicit WaitForWebRequestDownload(const WebRequestDownload* download)
        : Engine::WaitWhile([download] { return !download->_endReported.load(); }) {}
  };

  // The lock outlives the download: a late event of its transfer takes it and finds
  // the download gone, or a newer transfer running, and is dropped.
  struct LockObject {
    std::recursive_mutex mutex;
    WebRequestDownload* owner = nullptr;
    uint64_t transfer = 0;  // the transfer whose events count
  };

  static constexpr int32_t TIMEOUT_TIME = 30000;
  // Retries of one Start after a cut or stalled body, a connection failure or a 5xx.
  static constexpr int32_t MAX_RETRIES = 3;
  // The wait before the first retry; each further one waits twice as long.
  static inline Engine::PerRun<std::atomic<int32_t>> retryDelayMilliseconds{500};  // workers read it

  std::chrono::steady_clock::time_point beginTime;
  std::atomic<int64_t> completedSize{0};
  std::unique_ptr<ContentDownload> contentFile;
  std::atomic<ErrorCodeEnum> errorCode{ErrorCodeEnum::None};
  // The HTTP status the last transfer failed on; 0 when it failed without one.
  std::atomic<long> httpStatus{0};
  std::shared_ptr<Engine::WebRequest> httpWebRequest;
  std::shared_ptr<LockObject> lock_obj_;
  DownloadErrorCallback onDownloadError;
  DownloadUpdateCallback onDownloadUpdate;
  int64_t speedLimit = 0;  // KB/s; below 1 no limit
  std::atomic<int64_t> totalSize{0};  // -1 when the server announced no length
  const std::string url;
  std::atomic<bool> _isDone{false};
  std::atomic<bool> _endReported{false};  // done, and the end's callbacks have returned

  // The wait for the response, and the longest pause in the body, in milliseconds
  // (TIMEOUT_TIME unless a caller needs another).
  int32_t timeoutTime = TIMEOUT_TIME;
  // Set for content that carries code: a redirect may lead only to https.
  bool httpsRedirectsOnly = false;
  // Set for content: every redirect hop is held to the content rule before it connects.
  bool trustedHopsOnly = false;
  // The most bytes the whole file may have (what its manifest allows); 0: no bound.
  // A response that passes it ends the transfer at once, its bytes discarded.
  int64_t maxLength = 0;

  // Stores the URL base. Certificates are checked by the HTTP client's standard
  // validation (engine/net), so there is nothing to install here.
  explicit WebRequestDownload(std::string url);
  // Ends a running transfer without callbacks; what arrived stays for a later attempt.
  ~WebRequestDownload();
  WebRequestDownload(const WebRequestDownload&) = delete;
  WebRequestDownload& operator=(const WebRequestDownload&) = delete;

  // fullLength is not used; notify and error become onDownloadUpdate and onDownloadError.
  void Start(const std::string& root, const std::string& localFileName, int64_t fullLength,
             DownloadUpdateCallback notify, DownloadErrorCallback error, int64_t speedLimit);
  // Start, then wait across frames until done. Keep the download alive until it ends.
  Engine::Routine StartYield(std::string root, std::string localFileName, int64_t fullLength,
                             DownloadUpdateCallback notify, DownloadErrorCallback error, int64_t speedLimit);
  void Abort();
  void Cancel();

  bool isDone() const { return _isDone.load(); }
  void SetIsDone(bool value) { _isDone.store(value); }
  std::string localName() const;
  void SetLocalName(const std::string& value);
  std::string rootPath() const;
  void SetRootPath(const std::string& value);
  int64_t length() const { return mLength.load(); }
  void SetLength(int64_t value) { mLength.store(value); }
  // rootPath/localName through the validating join; "" when either is empty or the
  // name is refused.
  std::string fullName() const;
  // The body bytes in the file over totalSize while a transfer runs; afterwards the
  // last value; 0 while the length is unknown.
  float progress() const;
  // The error code's name, with the HTTP status when there was one ("NoResponse (HTTP 500)").
  std::string ErrorText() const;

 private:
  void Download(int64_t range, int delayMilliseconds = 0);
  bool Current(uint64_t transfer) const { return lock_obj_->transfer == transfer && contentFile != nullptr; }
  bool OnResponse(uint64_t transfer, long code, int64_t contentLength, const Engine::WebHeaders& headers);
  // A piece of the body: written at once, then announced in blocks of BUFFER_SIZE.
  bool OnPiece(uint64_t transfer, const uint8_t* data, size_t size);
  // wait: the next block is due only after the speed limit's pause.
  bool OnBlock(uint64_t transfer, size_t size, bool& wait);
  void OnComplete(uint64_t transfer, const Engine::TransferOutcome& outcome);
  void OnFinish();
  void OnFailed(ErrorCodeEnum code, long status = 0);
  // Lets StartYield go on, unless a callback started the next transfer meanwhile.
  void ReportEnd(uint64_t ended);
  // Another attempt of this Start, resuming what is kept; false when none is left.
  bool Retry(const std::string& why, long status);
  // The kept bytes cannot be continued: once per Start, the file is fetched from byte 0.
  void StartAgain(const std::string& why, long status);
  void LogFailure(const std::string& message) const;
  // Ends the request in flight; its late events are dropped.
  void DropRequest();

  mutable std::mutex mNameMutex;  // leaf lock of the names, readable from any thread
  std::string mLocalName;
  std::string mRootPath;
  std::atomic<int64_t> mLength{0};
  std::atomic<int64_t> mBody{0};  // contentFile's body length, for progress
  int64_t mRange = 0;             // the Range start of the request in flight; 0: none
  int64_t mRequestBytes = 0;      // body bytes of the request in flight, for the speed
  int32_t mRetries = 0;
  bool mStartedOver = false;
};
