/*
 * Builds requests, waits for them and judges their answers. A picture GET runs here from start to
 * end; the JSON forms call in for the steps they share, with Reachable first and LogFailure before
 * the body is read. A signed POST also asks NextSignedHop after each answer whether to send again,
 * so that its header is passed on only within the same origin. Nothing is kept between calls.
 */
#include "framework/net/CommonRequests.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/core/Format.h"
#include "engine/core/Runtime.h"
#include "engine/net/Network.h"

namespace {

using Engine::Log;

// "scheme://host:port" of a URL (the port filled in for the scheme), lower case.
std::optional<std::string> OriginOf(CURLU* url) {
  char* scheme = nullptr;
  char* host = nullptr;
  char* port = nullptr;
  std::optional<std::string> origin;
  if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    std::string text = std::string(scheme) + "://" + host + ":" + port;
    // Scheme and host do not depend on case, and the port is always written out, so "HTTPS" with
    // host "A" and no port equals "https" with host "a" and port 443.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    origin = text;
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return origin;
}

// The target of a redirect from base to location (relative locations resolved), when it
// stays on base's scheme, host and port.
std::optional<std::string> SameOriginTarget(const std::string& base, const std::string& location) {
  // Both handles start from base. Setting location on the second resolves it against what is
  // already there, so "/b" keeps the host while a full URL replaces it.
  CURLU* from = curl_url();
  CURLU* to = curl_url();
  std::optional<std::string> target;
  if (from && to && curl_url_set(from, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(to, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(to, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    std::optional<std::string> a = OriginOf(from), b = OriginOf(to);
    char* full = nullptr;
    if (a && b && *a == *b && curl_url_get(to, CURLUPART_URL, &full, 0) == CURLUE_OK) target = full;
    curl_free(full);
  }
  curl_url_cleanup(from);
  curl_url_cleanup(to);
  return target;
}

}  // namespace

bool CommonRequests::Reachable() {
  if (Engine::Network::internetReachability() != Engine::NetworkReachability::NotReachable) return true;
  Log::Error("Internet not reachable!");
  return false;
}

std::string CommonRequests::EscapeQueryValue(const std::string& value) {
  // A length of 0 would make curl measure the text with strlen.
  if (value.empty()) return value;
  // No handle is needed since curl 7.82.
  char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
  if (!escaped) return "";
  std::string out(escaped);
  curl_free(escaped);
  return out;
}

// Null covers both a request without a buffer handler and bytes that do not decode; the log line
// tells them apart.
std::shared_ptr<Engine::Texture2D> CommonRequests::DecodePicture(const Engine::WebRequest& request) {
  auto buffer = std::dynamic_pointer_cast<Engine::DownloadHandlerBuffer>(request.downloadHandler());
  auto texture = std::make_shared<Engine::Texture2D>();
  if (buffer && texture->LoadImage(buffer->data())) return texture;
  Log::Warning("Not a picture: " + Log::Quote(request.url()) + ": " + (buffer ? Engine::Texture2D::LastDecodeError() : "no body"));
  return nullptr;
}

// The url and callback are taken by value so that they live in the routine's frame while it is
// suspended; references could dangle by then.
Engine::Routine CommonRequests::RequestImage(std::string url, OnImage callback) {
  if (!Reachable()) co_return;
  if (url.empty()) {
    Log::Warning("You are request a null/empty url of image!");
    co_return;
  }
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  request->timeout = TIMEOUT_SECONDS;
  request->redirectLimit = 1;
  std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
  Engine::WaitFor done(operation);
  co_await done;
  if (LogFailure(*request, Engine::LogLevel::Warning, false)) co_return;
  try {
    std::shared_ptr<Engine::Texture2D> texture = DecodePicture(*request);
    // Strictly wider: 64 pixels is dropped without a log line, 65 is handed on. The callback runs
    // inside the try, so a standard exception it throws is logged too.
    if (texture && texture->width() > DROPPED_PICTURE_WIDTH && callback) callback(texture, url);
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

// The redirect limit depends on what the request carries: without withSignature it stays as
// created, a signed form lacking a name or value gets 1, and a request with the header set gets 0.
std::shared_ptr<Engine::WebRequest> CommonRequests::MakePost(const PostForm& post, bool withSignature) {
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Post(post.url, post.data, JSON_CONTENT_TYPE);
  request->timeout = TIMEOUT_SECONDS;
  if (!withSignature) return request;
  request->redirectLimit = 1;
  if (post.signKeyValue.empty()) return request;
  if (post.signKey.empty()) {
    Log::Error("CommonRequests: a signature without a header name is not sent: " + post.url);
    return request;
  }
  request->SetRequestHeader(post.signKey, post.signKeyValue);
  // Its redirect is followed here, where the host can be checked.
  request->redirectLimit = 0;
  return request;
}

// hopsMade counts the redirects already followed. With 0 a new request may come back, with 1 it
// cannot, so at most two requests are sent and the second answer is final even when it is another
// redirect.
std::shared_ptr<Engine::WebRequest> CommonRequests::NextSignedHop(const Engine::WebRequest& done, const PostForm& post,
                                                                  int hopsMade) {
  if (post.signKeyValue.empty() || post.signKey.empty() || hopsMade >= 1) return nullptr;
  const long code = done.responseCode();
  if (done.result() == Engine::WebRequestResult::Success || code < 300 || code > 399) return nullptr;
  const std::string location = done.GetResponseHeader("location");
  if (location.empty()) return nullptr;
  std::optional<std::string> target = SameOriginTarget(done.url(), location);
  if (!target) {
    Log::Error("CommonRequests: a signed request to " + done.url() + " is not sent on to another host: " + location);
    return nullptr;
  }
  // MakePost builds the hop too, so it is again a POST with the same body and header, and its own
  // redirect limit is 0.
  return MakePost({*target, post.data, post.signKey, post.signKeyValue}, true);
}

bool CommonRequests::LogFailure(const Engine::WebRequest& request, Engine::LogLevel level, bool bodyIsPrivate) {
  if (request.result() == Engine::WebRequestResult::Success) return false;
  const std::string body = request.text();
  Log::Write(level, request.url() + "  \n< " + Engine::Format::Int(request.responseCode()) + "  <- MOREGAME: " +
                        request.error() + " " + (bodyIsPrivate ? Private(body) : Log::Quote(body)));
  return true;
}

std::string CommonRequests::Private(const std::string& body) {
  if (body.empty()) return body;
  return "(" + Engine::Format::UInt(body.size()) + " bytes, not logged)";
}

void CommonRequests::LogPostException(const std::string& url, const std::exception& e, const std::string& body) {
  // C++ keeps no stack trace; the line names where the reply was taken apart.
  Log::Error(url + "\n-> " + e.what() + "\n" + "  at CommonRequests.RequestInfo" + "\n\n" + Private(body));
}

// Blocks the calling thread. True says only that the request finished, so callers still need
// LogFailure to learn how it ended.
bool CommonRequests::SendBlocking(Engine::WebRequest& request) {
  if (!Engine::Runtime::Exists()) {
    Log::Error("CommonRequests.SyncRequestInfo: no engine runtime to send " + request.url());
    return false;
  }
  std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request.SendWebRequest();
  // The outcome reaches this (the main) thread through its queue, so the wait runs the queue.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TIMEOUT_SECONDS + 5);
  while (!request.isDone()) {
    // The limit is 5 + 5 = 10 seconds, which leaves the request's own time-out of 5 seconds room
    // to end it first.
    if (std::chrono::steady_clock::now() > deadline) {
      request.Abort();
      Log::Error("CommonRequests.SyncRequestInfo: no answer in time from " + request.url());
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Other queued work runs here as well, so callers must expect state to change during the call.
    Engine::Runtime::Get().DrainMainThreadQueue();
  }
  return true;
}
