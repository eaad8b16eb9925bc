#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/net/HttpRevPackage.h"
#include "framework/net/HttpSendPackage.h"

namespace TAVRO {

enum class SessionState : int { Wait = 0, Processing = 1, Completed = 2 };

// One queued request of HttpManager with the caller's callbacks.
class HttpSession {
 public:
  using SuccessCallback = std::function<void(std::shared_ptr<HttpRevPackage>)>;
  using FailureCallback = std::function<void(const std::string& error)>;

  HttpSession(std::shared_ptr<HttpSendPackage> sendPackage, SuccessCallback onSuccess, FailureCallback onFailure)
      : OnResponseSuccessed(std::move(onSuccess)),
        OnResponseFailed(std::move(onFailure)),
        SendPackage(std::move(sendPackage)) {}

  SuccessCallback OnResponseSuccessed;
  FailureCallback OnResponseFailed;
  std::shared_ptr<HttpSendPackage> SendPackage;
  // Set by a kill and once the session has finished.
  bool IsKilled = false;
  SessionState State = SessionState::Wait;
};

}  // namespace TAVRO
