#pragma once
// The promotion servers' JSON POSTs, with the optional "sign" header.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/net/WebRequest.h"
#include "engine/routine/Routine.h"
#include "framework/net/CommonRequests.h"
#include "promotion/PromoteModels.h"

namespace MoreGame {

class Requests {
 public:
  template <class T>
  using Callback = std::function<void(const Engine::WebRequest& request, T result)>;

  // POSTs data to url; with an app key the header "sign" carries GetSignValue(appKey, data).
  // callback only with a parsed reply; onEnded however it ended (CommonRequests::OnEnded).
  template <class T>
  static Engine::Routine RequestInfo(std::string url, std::string data, Callback<T> callback, std::string appKey,
                                     CommonRequests::OnEnded onEnded = nullptr) {
    std::string sign = appKey.empty() ? std::string() : SignAndLog(appKey, data);
    std::string header = sign.empty() ? "" : "sign";
    Engine::Routine post = CommonRequests::RequestInfo<T>(std::move(url), std::move(data), std::move(header),
                                                          std::move(sign), std::move(callback), std::move(onEnded));
    co_await post;
  }

  // Lower-case hex MD5 of the ASCII bytes of body + appKey; a code point outside ASCII
  // counts as "?".
  static std::string GetSignValue(const std::string& appKey, const std::string& body);
  // The body as a log line may show it: a "udid" value replaced by "***".
  static std::string MaskUdid(const std::string& body);

  // Each item's icon, then its banner picture (empty ones skipped), one after the other.
  static Engine::Routine RequestAppImages(std::vector<MoreGameBaseItem> items, CommonRequests::OnImage callback);

 private:
  // The signature, with its "KEY: " line in the promotion log (the key itself is never logged).
  static std::string SignAndLog(const std::string& appKey, const std::string& data);
};

}  // namespace MoreGame
