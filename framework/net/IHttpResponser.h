#pragma once
#include <memory>
#include <string>

namespace TAVRO {

class HttpSendPackage;
class HttpSession;

enum class HttpResponseResult : int { BREAK = 0, CONTINUE = 1 };

// Set in HttpManager::HttpResponser by the code that uses the layer; BREAK
// keeps a package from being queued, or a callback from being called.
class IHttpResponser {
 public:
  virtual ~IHttpResponser() = default;
  virtual HttpResponseResult OnNotifyBeforePost(const std::shared_ptr<HttpSendPackage>& sendPackage) = 0;
  virtual HttpResponseResult OnNotifyResponseSucceed(const std::shared_ptr<HttpSession>& session) = 0;
  virtual HttpResponseResult OnNotifyResponseFailed(const std::string& error,
                                                    const std::shared_ptr<HttpSendPackage>& sendPackage) = 0;
};

}  // namespace TAVRO
