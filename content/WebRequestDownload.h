#pragma once
// A resumable download of one file over HTTP into a folder (docs/architecture.md,
// "content: resumable file download"; the partial file in docs/formats.md).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "content/ErrorCodeEnum.h"
#include "engine/net/TransferOutcome.h"
#include "engine/routine/Routine.h"

namespace Engine {
class WebRequest;
}

// Fetches url + localName into rootPath/localName through a partial file named after
// it with ".download" appended. A transfer that fails after the body began keeps the
// partial file with a 32-byte trailer (the server's Last-Modified time), so that a later
// attempt, also after a restart, asks whether the file changed and fetches only the
// rest. The final file is replaced only by a whole body of the announced length.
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

  // The partial file of one transfer.
  class ContentDownload {
   public:
    enum class ContentStateEnum : int32_t { Downloading = 0, Canceling = 1, Completed = 2, Failed = 3 };

    static constexpr int FILE_LAST_MODIFIED_SIZE = 32;
    static constexpr int BUFFER_SIZE = 1024;
    static inline const std::string TEMP_EXTENSION_NAME = ".download";

    // What is kept of the response that delivers the body.
    struct Response {
      long statusCode = 0;
      int64_t lastModified = 0;  // ticks, local time
    };

    ContentDownload(std::string fileName, bool isNew);
    ~ContentDownload();
    ContentDownload(const ContentDownload&) = delete;
    ContentDownload& operator=(const ContentDownload&) = delete;

    bool _hasWebResponse = false;
    Response _webResponse;
    std::string fileFullName;
    int fs = -1;  // the partial file, read-write; -1 when it could not be opened
    int64_t lastModified = 0;  // ticks of the trailer of a resumed file, else 0 (0001-01-01)
    int64_t lastTimeCompletedLength = 0;  // body bytes kept from an earlier attempt
    ContentStateEnum state = ContentStateEnum::Downloading;

    std::string tempFileFullName() const { return fileFullName + TEMP_EXTENSION_NAME; }
    void OpenFile(bool isNew, bool failedRetry);
    bool ReadLastModified(int64_t& ticks);
    bool WriteLastModified(int64_t ticks);
    // False when a complete file could not be moved to the final name.
    bool Close();
    bool CloseFile(int64_t ticks);

    // Our additions: the response that delivers the body; the body written so far.
    void Attach(const Response& response) {
      _webResponse = response;
      _hasWebResponse = true;
    }
    bool Truncate(int64_t length, std::string& error);
    bool Write(const uint8_t* data, size_t size, std::string& error);
    int64_t bodyLength() const { return mPosition; }
    // Closes and deletes the partial file: its bytes cannot be continued.
    void Discard();

   private:
    int64_t mPosition = 0;  // where the next body byte goes
  };

  // StartYield's wait: holds while the download is not done.
  struct WaitForWebRequestDownload : Engine::WaitWhile {
    explicit WaitForWebRequestDownload(const WebRequestDownload* download)
        : Engine::WaitWhile([download] { return !download->isDone(); }) {}
  };

  // The lock outlives the download: a late event of its transfer takes it and finds
  // the download gone, or a newer transfer running, and is dropped.
  struct LockObject {
    std::recursive_mutex mutex;
    WebRequestDownload* owner = nullptr;
    uint64_t transfer = 0;  // the transfer whose events count
  };

  static constexpr int32_t TIMEOUT_TIME = 30000;

  std::chrono::steady_clock::time_point beginTime;
  std::atomic<int64_t> completedSize{0};
  std::unique_ptr<ContentDownload> contentFile;
  std::atomic<ErrorCodeEnum> errorCode{ErrorCodeEnum::None};
  std::shared_ptr<Engine::WebRequest> httpWebRequest;
  std::shared_ptr<LockObject> lock_obj_;
  DownloadErrorCallback onDownloadError;
  DownloadUpdateCallback onDownloadUpdate;
  int64_t speedLimit = 0;  // KB/s; below 1 no limit
  std::atomic<int64_t> totalSize{0};  // -1 when the server announced no length
  const std::string url;
  std::atomic<bool> _isDone{false};

  // The wait for the response, and the longest pause in the body, in milliseconds
  // (TIMEOUT_TIME unless a caller needs another).
  int32_t timeoutTime = TIMEOUT_TIME;
  // Set for content that carries code: a redirect may lead only to https.
  bool httpsRedirectsOnly = false;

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
  // (completed + kept) / totalSize while a transfer runs; afterwards the last value;
  // 0 while the length is unknown.
  float progress() const;

 private:
  void Download(int64_t range);
  bool Current(uint64_t transfer) const { return lock_obj_->transfer == transfer && contentFile != nullptr; }
  bool OnResponse(uint64_t transfer, long code, int64_t contentLength, const Engine::WebHeaders& headers);
  bool OnData(uint64_t transfer, const uint8_t* data, size_t size);
  void OnComplete(uint64_t transfer, const Engine::TransferOutcome& outcome);
  void OnFinish();
  void OnFailed(ErrorCodeEnum code);
  void LogFailure(const std::string& message) const;
  // Ends the request in flight; its late events are dropped.
  void DropRequest();

  mutable std::mutex mNameMutex;  // leaf lock of the names, readable from any thread
  std::string mLocalName;
  std::string mRootPath;
  std::atomic<int64_t> mLength{0};
  std::atomic<int64_t> mKept{0};  // contentFile's lastTimeCompletedLength, for progress
  int64_t mRange = 0;             // the Range start of the request in flight; 0: none
};
