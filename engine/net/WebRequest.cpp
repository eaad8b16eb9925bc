/*
 * Collects a web request on the caller's side and hands it to a worker. The setters fill the
 * request until SendWebRequest copies it into a WebTransfer; from then on mTransfer is set, the
 * setters refuse, and request and worker meet in that shared object. The worker runs the transfer,
 * then posts a step that publishes the outcome and completes the operation. The result getters
 * give start values until that step has set done, while progress and byte count are read live.
 * WebRequests copies the progress to the operations each frame.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/net/ServerConnections.h"
#include "engine/net/WebTransfer.h"

namespace Engine {
namespace {

// Folds ASCII letters alone, whatever the locale, so "Content-TYPE" becomes "content-type" and
// other bytes stay as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Requests in flight of one runtime: their operations' progress follows the
// download at the start of each frame.
class WebRequests final : public RuntimeService {
 public:
  explicit WebRequests(Runtime& runtime) : mRuntime(runtime) {
    // The flag is static, so a second runtime in the same process does not initialise curl again.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    mPhase = runtime.AddPhaseHandler(FramePhase::BeginFrame, [this] { Update(); });
  }
  // The phase handler captured this; left registered, it would call into a destroyed object.
  ~WebRequests() override { mRuntime.RemovePhaseHandler(FramePhase::BeginFrame, mPhase); }
  static WebRequests& Get() { return Runtime::Get().Service<WebRequests>(); }

  void Track(const std::shared_ptr<WebRequestAsyncOperation>& op, const std::shared_ptr<WebTransfer>& transfer) {
    mInFlight.push_back({op, transfer});
  }

 private:
  struct InFlight {
    // Weak, because the operation owns its request: a strong pointer here would keep a dropped
    // request alive and its transfer running.
    std::weak_ptr<WebRequestAsyncOperation> op;
    std::shared_ptr<WebTransfer> transfer;
  };
  // Passes progress on while a transfer runs and drops entries whose operation is gone or whose
  // transfer is done. The closing 1.0 comes from the step posted in SendWebRequest.
  void Update() {
    auto gone = std::remove_if(mInFlight.begin(), mInFlight.end(), [](InFlight& f) {
      auto op = f.op.lock();
      if (op && !f.transfer->done) op->SetProgress(f.transfer->progress.load());
      return !op || f.transfer->done;
    });
    mInFlight.erase(gone, mInFlight.end());
  }

  Runtime& mRuntime;
  int mPhase = 0;
  std::vector<InFlight> mInFlight;
};

// A line break inside a header would end its line early and start another header.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The getters return references, so the answers before the end need an object that outlives the
// call.
const TransferOutcome& NotSent() {
  static const TransferOutcome outcome;
  return outcome;
}

}  // namespace

WebRequest::WebRequest(std::string url, std::string method)
    : mUrl(std::move(url)), mMethod(std::move(method)), mHandler(std::make_shared<DownloadHandlerBuffer>()) {}

// The worker holds its own pointer to the transfer, so only flags are raised here. If Run has
// already succeeded, aborted comes too late, but orphaned still keeps Publish from delivering.
WebRequest::~WebRequest() {
  if (mTransfer) {
    mTransfer->orphaned.store(true);
    mTransfer->aborted.store(true);
  }
}

// The constructor is private, out of make_shared's reach. Shared ownership is required, since
// SendWebRequest calls shared_from_this.
std::shared_ptr<WebRequest> WebRequest::Create(const std::string& url, const std::string& method) {
  return std::shared_ptr<WebRequest>(new WebRequest(url, method));
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, std::string body, const std::string& contentType) {
  auto request = Create(url, "POST");
  request->SetUploadData(std::vector<uint8_t>(body.begin(), body.end()), contentType);
  return request;
}

std::shared_ptr<WebRequest> WebRequest::GetAssetBundle(const std::string& url, uint32_t crc) {
  auto request = Create(url, "GET");
  request->SetDownloadHandler(std::make_shared<DownloadHandlerAssetBundle>(url, crc));
  return request;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (mTransfer) {
    Log::Error("WebRequest: header \"" + name + "\" set after the request to " + Log::Quote(mUrl) + " was sent");
    return;
  }
  // A colon in the name would shift the point where name and value are split.
  if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos) {
    Log::Error("WebRequest: refused header \"" + Log::Quote(name) + "\" for " + Log::Quote(mUrl));
    return;
  }
  std::string key = Lower(name);
  // Names match in any case: setting "content-type" after "Content-Type" replaces the value and
  // keeps the first spelling.
  auto it = std::find_if(mHeaders.begin(), mHeaders.end(), [&key](auto& h) { return Lower(h.first) == key; });
  if (it != mHeaders.end())
    it->second = value;
  else
    mHeaders.emplace_back(name, value);
}

void WebRequest::SetUploadData(std::vector<uint8_t> body, const std::string& contentType) {
  if (mTransfer) {
    Log::Error("WebRequest: upload data set after the request to " + Log::Quote(mUrl) + " was sent");
    return;
  }
  mBody = std::move(body);
  // An empty content type leaves a Content-Type header set earlier in place.
  if (!contentType.empty()) SetRequestHeader("Content-Type", contentType);
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
  if (mTransfer) {
    Log::Error("WebRequest: download handler set after the request to " + Log::Quote(mUrl) + " was sent");
    return;
  }
  // Null is accepted; SendWebRequest then puts in a DownloadHandlerBuffer.
  mHandler = std::move(handler);
}

std::string WebRequest::text() const {
  auto* buffer = dynamic_cast<DownloadHandlerBuffer*>(mHandler.get());
  return buffer ? buffer->text() : std::string();
}

// Copies each setting, so changing a public field after this call does not reach the running
// transfer. A repeated call answers null when nobody holds the first operation any more.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (mTransfer) {
    Log::Error("WebRequest: the request to " + Log::Quote(mUrl) + " was already sent");
    return mOperation.lock();
  }
  auto transfer = std::make_shared<WebTransfer>();
  transfer->url = mUrl;
  transfer->method = mMethod;
  transfer->headers = mHeaders;
  transfer->body = mBody;
  transfer->timeout = std::max(0, timeout);
  // Negative values become 0, which means "none" for the time-outs but "follow no redirect" here;
  // curl would read -1 as unlimited.
  transfer->redirectLimit = std::max(0, redirectLimit);
  transfer->httpsRedirectsOnly = httpsRedirectsOnly;
  transfer->trustedHopsOnly = trustedHopsOnly;
  transfer->responseTimeoutMs = std::max(0, responseTimeoutMilliseconds);
  transfer->inactivityTimeoutMs = std::max(0, inactivityTimeoutMilliseconds);
  transfer->maxReceiveBytesPerSecond = std::max<int64_t>(0, maxReceiveBytesPerSecond);
  transfer->startDelayMs = std::max(0, startDelayMilliseconds);
  transfer->receiveBufferBytes = std::max<int64_t>(0, receiveBufferBytes);
  transfer->maxBodyBytes = std::max<int64_t>(0, maxBodyBytes);
  // A request without a handler still needs one to take the body in.
  if (!mHandler) mHandler = std::make_shared<DownloadHandlerBuffer>();
  transfer->handler = mHandler;
  mTransfer = transfer;
  // The operation owns the request and the request refers back weakly; two strong pointers would
  // form a cycle that is never freed.
  auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
  mOperation = op;
  std::weak_ptr<WebRequestAsyncOperation> weakOp = op;
  // Captures the transfer and a weak operation, not the request, so that dropping both operation
  // and request still runs the destructor and aborts.
  auto start = [transfer, weakOp] {
    if (auto held = weakOp.lock()) WebRequests::Get().Track(held, transfer);
    // A transfer mostly waits on the network: it takes a thread of its own when all are busy.
    BackgroundJobs::Get().Run(JobKind::Blocking, [transfer, weakOp](BackgroundJobs& jobs, const std::stop_token& stop) {
      transfer->Run(stop);
      jobs.Post([transfer, weakOp] {
        // Publish must come before Complete, so that code woken by the completion finds isDone
        // true and the final result.
        transfer->Publish();
        if (auto op = weakOp.lock()) {
          op->SetProgress(1.0f);
          op->Complete();
        }
      });
    });
  };
  // The services and workers belong to the main thread; a worker's send (a download
  // restarted from its own callback) starts there at the next frame.
  Runtime& runtime = Runtime::Get();
  if (runtime.IsMainThread())
    start();
  else
    runtime.Post(start);
  return op;
}

// Raises a flag the worker polls; the result changes later, through Publish. Without effect before
// sending.
void WebRequest::Abort() {
  if (mTransfer) mTransfer->aborted.store(true);
}

// Gates the result getters: until Publish has run, the outcome still belongs to the worker.
bool WebRequest::isDone() const { return mTransfer && mTransfer->done; }

WebRequestResult WebRequest::result() const { return isDone() ? mTransfer->shown.result : WebRequestResult::InProgress; }

long WebRequest::responseCode() const { return isDone() ? mTransfer->shown.responseCode : 0; }

const std::string& WebRequest::error() const { return isDone() ? mTransfer->shown.error : NotSent().error; }

// Read live during the transfer; counts bytes the handler has accepted.
uint64_t WebRequest::downloadedBytes() const { return mTransfer ? mTransfer->downloaded.load() : 0; }

float WebRequest::downloadProgress() const { return mTransfer ? mTransfer->progress.load() : 0.0f; }

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  const auto& headers = GetResponseHeaders();
  // The stored names are lower case, so the wanted name is folded before the lookup.
  auto it = headers.find(Lower(name));
  return it == headers.end() ? std::string() : it->second;
}

const WebHeaders& WebRequest::GetResponseHeaders() const {
  return isDone() ? mTransfer->shown.headers : NotSent().headers;
}

WebRequestStop WebRequest::stop() const { return isDone() ? mTransfer->shown.stop : WebRequestStop::None; }

void WebRequest::SetMaxConnectionsPerServer(int limit) { ServerConnections::SetLimit(limit); }

int WebRequest::maxConnectionsPerServer() { return ServerConnections::limit(); }

}  // namespace Engine
