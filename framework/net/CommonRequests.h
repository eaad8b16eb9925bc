#pragma once
// The system's small HTTP client for its servers: a picture GET, a JSON GET, a
// JSON POST with an optional signature header, and a blocking JSON POST. The
// routine forms only build the routine; the caller runs it on one of its
// components. Network failures are logged and the callback runs only with a
// usable result; nothing throws to the caller.
//
// Replies become T through nlohmann-json: the JSON value itself when T is a
// JSON value type, else T's from_json mapping (missing members keep T's
// start values when the mapping says so).
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/routine/Routine.h"

class CommonRequests {
 public:
  using OnImage = std::function<void(std::shared_ptr<Engine::Texture2D> texture, const std::string& url)>;
  template <class T>
  using OnInfo = std::function<void(T result)>;
  template <class T>
  using OnSignedInfo = std::function<void(const Engine::WebRequest& request, T result)>;
  // Told how a signed POST ended, whatever happened: the last request sent, or none
  // when nothing was sent (no network).
  using OnEnded = std::function<void(const Engine::WebRequest* last)>;

  static constexpr int TIMEOUT_SECONDS = 5;
  // Pictures this wide or narrower are never handed on.
  static constexpr int DROPPED_PICTURE_WIDTH = 64;
  static inline const std::string JSON_CONTENT_TYPE = "application/json;charset=utf-8";

  // GET of a picture; callback(texture, url) for a picture wider than 64 pixels.
  static Engine::Routine RequestImage(std::string url, OnImage callback);
  // GET of a JSON document parsed into T.
  template <class T>
  static Engine::Routine RequestInfo(std::string url, OnInfo<T> callback);
  // POST of the JSON text data with the header signKey: signKeyValue when the
  // value is not empty; the answer parsed into T. A signed request follows one
  // redirect, and only to the same scheme, host and port.
  template <class T>
  static Engine::Routine RequestInfo(std::string url, std::string data, std::string signKey, std::string signKeyValue,
                                     OnSignedInfo<T> callback, OnEnded onEnded = nullptr);
  // The same POST without a signature, done before the call returns (main thread;
  // it runs the main-thread queue meanwhile, for at most the time-out and a margin).
  template <class T>
  static void SyncRequestInfo(const std::string& url, const std::string& data, OnInfo<T> callback);

  // A query value percent-encoded: letters, digits and "-._~" stay, every other byte is %XX.
  static std::string EscapeQueryValue(const std::string& value);
  // The picture in a finished request's body; none (logged) for bytes that are no PNG or JPEG.
  static std::shared_ptr<Engine::Texture2D> DecodePicture(const Engine::WebRequest& request);

  template <class T>
  static T ParseReply(const std::string& body) {
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>)
      return nlohmann::ordered_json::parse(body);
    else if constexpr (std::is_same_v<T, nlohmann::json>)
      return nlohmann::json::parse(body);
    else
      return nlohmann::json::parse(body).get<T>();
  }

 private:
  struct PostForm {
    std::string url, data, signKey, signKeyValue;
  };

  // False, with the error "Internet not reachable!", when the device reports no network.
  static bool Reachable();
  static std::shared_ptr<Engine::WebRequest> MakePost(const PostForm& post, bool withSignature);
  // After a signed request's first answer: the request to send to the one same-host
  // redirect it may follow; none otherwise (a refused other host is logged).
  static std::shared_ptr<Engine::WebRequest> NextSignedHop(const Engine::WebRequest& done, const PostForm& post,
                                                           int hopsMade);
  // True (logged at level) when the transfer failed; answers with device ids keep their bodies out of the log.
  static bool LogFailure(const Engine::WebRequest& request, Engine::LogLevel level, bool bodyIsPrivate);
  // A request body or answer that may carry device ids, as the log shows it: its length only.
  static std::string Private(const std::string& body);
  static void LogPostException(const std::string& url, const std::exception& e, const std::string& body);
  // Sends the request and runs the main-thread queue until it is done; false (logged) when it is not.
  static bool SendBlocking(Engine::WebRequest& request);
};

template <class T>
Engine::Routine CommonRequests::RequestInfo(std::string url, OnInfo<T> callback) {
  if (!Reachable()) co_return;
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(url);
  request->timeout = TIMEOUT_SECONDS;
  std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
  Engine::WaitFor done(operation);
  co_await done;
  if (LogFailure(*request, Engine::LogLevel::Warning, false)) co_return;
  const std::string body = request->text();
  if (body.empty()) {
    Engine::Log::Error(url + "  <- MOREGAME: response->" + body);
    co_return;
  }
  try {
    T result = ParseReply<T>(body);
    if (callback) callback(std::move(result));
  } catch (const std::exception& e) {
    Engine::Log::Error(e.what());
  }
}

template <class T>
Engine::Routine CommonRequests::RequestInfo(std::string url, std::string data, std::string signKey,
                                            std::string signKeyValue, OnSignedInfo<T> callback, OnEnded onEnded) {
  if (!Reachable()) {
    if (onEnded) onEnded(nullptr);
    co_return;
  }
  const PostForm post{url, std::move(data), std::move(signKey), std::move(signKeyValue)};
  std::shared_ptr<Engine::WebRequest> request = MakePost(post, true);
  for (int hops = 0;; ++hops) {
    std::shared_ptr<Engine::WebRequestAsyncOperation> operation = request->SendWebRequest();
    Engine::WaitFor done(operation);
    co_await done;
    std::shared_ptr<Engine::WebRequest> next = NextSignedHop(*request, post, hops);
    if (!next) break;
    request = std::move(next);
  }
  if (onEnded) onEnded(request.get());
  if (LogFailure(*request, Engine::LogLevel::Error, true)) co_return;
  const std::string body = request->text();
  if (body.empty()) co_return;
  try {
    T result = ParseReply<T>(body);
    if (callback) callback(*request, std::move(result));
  } catch (const std::exception& e) {
    LogPostException(url, e, body);
  }
}

template <class T>
void CommonRequests::SyncRequestInfo(const std::string& url, const std::string& data, OnInfo<T> callback) {
  if (!Reachable()) return;
  std::shared_ptr<Engine::WebRequest> request = MakePost({url, data, "", ""}, false);
  if (!SendBlocking(*request)) return;
  if (LogFailure(*request, Engine::LogLevel::Error, true)) return;
  const std::string body = request->text();
  if (body.empty()) {
    Engine::Log::Error(url + "  <- MOREGAME: response->" + body);
    return;
  }
  try {
    T result = ParseReply<T>(body);
    Engine::Log::Info(url + "  \n" + Private(data) + "\n->\n" + Private(body));
    if (callback) callback(std::move(result));
  } catch (const std::exception& e) {
    Engine::Log::Error(e.what());
  }
}
