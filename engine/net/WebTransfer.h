#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/TransferOutcome.h"
#include "engine/net/WebRequest.h"

namespace Engine {

// The state a request shares with its worker, so that neither outlives what it
// touches: the request may be destroyed while the worker still runs.
struct WebTransfer {
  // Fixed before the worker starts.
  std::string url;
  std::string method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;
  long timeout = 0;
  long redirectLimit = 32;
  bool httpsRedirectsOnly = false;
  bool trustedHopsOnly = false;
  long responseTimeoutMs = 0;
  long inactivityTimeoutMs = 0;
  int64_t maxReceiveBytesPerSecond = 0;
  long startDelayMs = 0;
  int64_t receiveBufferBytes = 0;
  int64_t maxBodyBytes = 0;
  std::shared_ptr<DownloadHandler> handler;

  // Any thread.
  std::atomic<bool> aborted{false};
  std::atomic<bool> orphaned{false};  // the request is gone: nobody will read the outcome
  std::atomic<uint64_t> downloaded{0};
  std::atomic<float> progress{0};

  // Written by the worker, handed over with the post to the main thread.
  TransferOutcome outcome;
  // Main thread: what the request shows.
  bool done = false;
  TransferOutcome shown;

  // Worker thread: runs the transfer into outcome; stop is the job's (the runtime's end).
  void Run(const std::stop_token& stop);
  // Main thread: delivers the handler's result and shows the outcome.
  void Publish();
  // Worker thread: empty when a body of that many bytes (declared or received so far)
  // is within maxBodyBytes; otherwise why the transfer ends.
  std::string OverBound(uint64_t bytes) const;

 private:
  void RunHttp(const std::stop_token& stop);
  void RunFile(const std::string& path, const std::stop_token& stop);
  void Fail(WebRequestResult result, std::string error, WebRequestStop stop = WebRequestStop::None);
  bool Stopped(const std::stop_token& stop) const;
  // The start delay; false when the transfer was stopped during it.
  bool WaitToStart(const std::stop_token& stop) const;
};

}  // namespace Engine
