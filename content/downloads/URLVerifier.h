#pragma once
// Picks the URL a download uses out of a group of candidates, on a job of the
// worker pool; the owner polls IsDone once per frame and then reads URL.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/WorkerPool.h"

class URLVerifier {
 public:
  // Keeps a copy of the group.
  explicit URLVerifier(std::vector<std::string> url_group);
  ~URLVerifier();
  URLVerifier(const URLVerifier&) = delete;
  URLVerifier& operator=(const URLVerifier&) = delete;

  // An empty group is done at once without a URL; otherwise the job starts (once).
  void Start();
  // Cancels the job and waits for it; done, without a URL.
  void Abort();

  bool IsDone() const { return mIsDone.load(std::memory_order_acquire); }
  // The chosen URL; empty until chosen, and when no candidate passed.
  std::string URL() const;

  // The transport rule of content downloads: https (the HTTP client checks the
  // certificate as standard), or plain http from a loopback host (127.0.0.1,
  // localhost, ::1) for local testing. Anything else is refused with an error log.
  static bool Verify(const std::string& url);

 private:
  // The first candidate that passes Verify; no request is made.
  void _VerifyURLGroup();
  void SetURL(std::string url);

  std::atomic<bool> mIsDone{false};
  mutable std::mutex mMutex;
  std::string mURL;
  const std::vector<std::string> url_group_;
  Engine::JobHandle thread_;
};
