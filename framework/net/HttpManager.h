#pragma once
// Request-response traffic with one application server. Posted send packages
// queue as sessions and go out one at a time, in order, as HTTP POSTs to
// HTTP_HOST_IP + the package's MessageAPI; the data convertor makes the bodies
// and reads the replies, the responser may veto a post or a callback. All state
// is class-level; the component only serves the queue. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/PerRun.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"
#include "framework/net/HttpSendPackage.h"
#include "framework/net/HttpSession.h"
#include "framework/net/IHttpDataConvertor.h"
#include "framework/net/IHttpResponser.h"

namespace TAVRO {

class HttpManager : public Engine::MonoBehaviour {
  ARBO_TYPE(HttpManager, Engine::MonoBehaviour)
 public:
  using SuccessCallback = HttpSession::SuccessCallback;
  using FailureCallback = HttpSession::FailureCallback;

  // Sent with every request; the convertor may add to it while making a body.
  static inline Engine::PerRun<std::map<std::string, std::string>> HTTPHeader;
  static inline Engine::PerRun<std::string> HTTP_HOST_IP{"http://127.0.0.1/"};
  static inline Engine::PerRun<std::shared_ptr<IHttpDataConvertor>> DataConvertor;
  static inline Engine::PerRun<std::shared_ptr<IHttpResponser>> HttpResponser;
  static inline Engine::PerRun<Engine::Ref<HttpManager>> HttpManagerInstance;
  // Oldest first; only the first is ever in flight.
  static inline Engine::PerRun<std::vector<std::shared_ptr<HttpSession>>> HttpSessions;
  // Whole-request limit in seconds (0: none), so an unanswered request cannot
  // hold the queue.
  static inline Engine::PerRun<int> RequestTimeoutSeconds{30};

  // Makes the manager on its own object when there is none, then Post.
  static void POST(std::shared_ptr<HttpSendPackage> sendPackage, SuccessCallback onSuccess,
                   FailureCallback onFailure);
  // Queues a session unless the responser answers BREAK before the post. No
  // package: an error line and the failure callback.
  void Post(std::shared_ptr<HttpSendPackage> sendPackage, SuccessCallback onSuccess, FailureCallback onFailure);
  // Marks the sessions of that API path, or all, killed: a waiting one leaves
  // at the next pass, the one in flight is aborted without callbacks.
  static void KillSession(const std::string& messageAPI);
  static void KillAllSession();

 protected:
  void Awake() override;
  void Update() override;

 private:
  static Engine::Routine ProcessSession(std::shared_ptr<HttpSession> session);
};

}  // namespace TAVRO
