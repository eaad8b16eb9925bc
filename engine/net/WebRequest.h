#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/TransferOutcome.h"

namespace Engine {

class WebRequest;
struct WebTransfer;

// The operation SendWebRequest answers; it keeps its request alive.
class WebRequestAsyncOperation final : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : mRequest(std::move(request)) {}
  const std::shared_ptr<WebRequest>& webRequest() const { return mRequest; }

 private:
  std::shared_ptr<WebRequest> mRequest;
};

// A web request (docs/architecture.md, "engine/net"): http and https through libcurl
// with certificate checks, file:/// URLs and plain local paths read from disk. The
// transfer runs on a worker thread; its outcome is handed to the main thread, so
// isDone turns true at the start of a frame. Main thread only, but SendWebRequest and
// Abort (any thread; a request sent off the main thread starts at the start of the next
// frame). Destroying a request in flight aborts it.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // method: "GET", "POST", "HEAD", or another verb sent as is. Downloads into a
  // DownloadHandlerBuffer unless another handler is set.
  static std::shared_ptr<WebRequest> Create(const std::string& url, const std::string& method);
  static std::shared_ptr<WebRequest> Get(const std::string& url) { return Create(url, "GET"); }
  static std::shared_ptr<WebRequest> Head(const std::string& url) { return Create(url, "HEAD"); }
  static std::shared_ptr<WebRequest> Post(const std::string& url, std::string body, const std::string& contentType);
  // A GET whose body becomes a content package (DownloadHandlerAssetBundle).
  static std::shared_ptr<WebRequest> GetAssetBundle(const std::string& url, uint32_t crc = 0);

  const std::string& url() const { return mUrl; }
  const std::string& method() const { return mMethod; }
  // Refused (logged) after sending, and for names or values holding line breaks.
  void SetRequestHeader(const std::string& name, const std::string& value);
  void SetUploadData(std::vector<uint8_t> body, const std::string& contentType);
  void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
  const std::shared_ptr<DownloadHandler>& downloadHandler() const { return mHandler; }
  // The default handler's body (empty with another handler).
  std::string text() const;

  int timeout = 0;         // seconds for the whole transfer; 0: none
  int redirectLimit = 32;  // redirects followed; one more fails the request
  // Redirects only to https: for content that carries code, which must not be
  // steered onto a plain connection.
  bool httpsRedirectsOnly = false;
  // Every redirect hop must pass the code rule (engine/net/UrlTrust.h), judged before
  // it connects: for what leads to code, whose first address passed that rule.
  bool trustedHopsOnly = false;
  // From sending until the final response's headers; 0: none. Ends in ConnectionError
  // "No response within the time-out".
  int responseTimeoutMilliseconds = 0;
  // Longest time without a byte of headers or body; 0: none. Ends in ConnectionError
  // "No data within the inactivity time-out".
  int inactivityTimeoutMilliseconds = 0;
  // Body bytes per second, as an average over the transfer; 0: no limit.
  int64_t maxReceiveBytesPerSecond = 0;
  // A wait on the worker before the request is made (a retry's back-off); Abort ends
  // it at once with "Request aborted". 0: none.
  int startDelayMilliseconds = 0;
  // The most body bytes handed to the handler at a time (at least 1024); 0: 128 KiB.
  // A handler that paces itself per piece keeps its pieces short with it.
  int64_t receiveBufferBytes = 0;
  // The most body bytes this response may bring (for a download, what its manifest or
  // record allows); 0: no bound. A declared Content-Length above it ends the request
  // before the body, a body that passes it ends the request at once; the handler never
  // gets a byte past it. Either ends in DataProcessingError "The body passes the N bytes
  // allowed" (an error status keeps its ProtocolError). Beyond its own Content-Length no
  // body byte is taken in any case.
  int64_t maxBodyBytes = 0;

  // Process-wide limit of simultaneous transfers per server (ServerConnections);
  // below 1: none.
  static void SetMaxConnectionsPerServer(int limit);
  static int maxConnectionsPerServer();

  // Starts the transfer; a second call logs an error and answers the first operation.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Ends a transfer in flight with ConnectionError "Request aborted"; no effect once
  // the transfer ended.
  void Abort();

  bool isDone() const;
  WebRequestResult result() const;
  long responseCode() const;
  const std::string& error() const;
  uint64_t downloadedBytes() const;
  float downloadProgress() const;  // 0..1; 0 while the length is unknown, 1 once done well
  // By name in any case; empty when absent. Headers of the last response (after redirects).
  std::string GetResponseHeader(const std::string& name) const;
  const WebHeaders& GetResponseHeaders() const;
  // Why the transfer was stopped early (an abort, a time-out); None otherwise.
  WebRequestStop stop() const;

 private:
  WebRequest(std::string url, std::string method);

  std::string mUrl;
  std::string mMethod;
  std::vector<std::pair<std::string, std::string>> mHeaders;
  std::vector<uint8_t> mBody;
  std::shared_ptr<DownloadHandler> mHandler;
  std::shared_ptr<WebTransfer> mTransfer;  // from SendWebRequest on, shared with the worker
  std::weak_ptr<WebRequestAsyncOperation> mOperation;
};

}  // namespace Engine
