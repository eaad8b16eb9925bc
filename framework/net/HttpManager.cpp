#include "framework/net/HttpManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"

namespace TAVRO {
namespace {

const std::string kNoConvertor = "请在HttpManager中配置一个数据转化器";

bool IsWebUrl(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

std::string Bytes(size_t count) { return Engine::Format::UInt(count) + " bytes"; }

// The failure path of a session, subject to the responser.
void Fail(const std::shared_ptr<HttpSession>& session, const std::string& error) {
  // A copy: the responser may replace itself.
  const std::shared_ptr<IHttpResponser> responser = HttpManager::HttpResponser;
  if (responser && responser->OnNotifyResponseFailed(error, session->SendPackage) != HttpResponseResult::CONTINUE)
    return;
  if (session->OnResponseFailed) session->OnResponseFailed(error);
}

void Succeed(const std::shared_ptr<HttpSession>& session, std::shared_ptr<HttpRevPackage> received) {
  const std::shared_ptr<IHttpResponser> responser = HttpManager::HttpResponser;
  if (responser && responser->OnNotifyResponseSucceed(session) != HttpResponseResult::CONTINUE) return;
  if (session->OnResponseSuccessed) session->OnResponseSuccessed(std::move(received));
}

// Lives in the request routine: however the routine ends (done, stopped with its
// object, a throwing callback), the session is finished and the queue moves on.
struct SessionCloser {
  std::shared_ptr<HttpSession> session;
  bool waiting = true;
  ~SessionCloser() {
    if (waiting)
      Engine::Log::Warning("HttpManager: the session of " + session->SendPackage->MessageAPI +
                           " was stopped before its reply arrived");
    session->IsKilled = true;
    session->State = SessionState::Completed;
  }
};

// Makes the request of a session, or fails the session and answers none.
std::shared_ptr<Engine::WebRequest> MakeRequest(const std::shared_ptr<HttpSession>& session,
                                                IHttpDataConvertor& convertor) {
  const std::string& api = session->SendPackage->MessageAPI;
  const std::string url = HttpManager::HTTP_HOST_IP + api;
  // The web request would read a plain path from disk.
  if (!IsWebUrl(url)) {
    Engine::Log::Error("HttpManager: refused " + url + ": only http and https requests are sent");
    Fail(session, "Unsupported protocol");
    return nullptr;
  }
  std::vector<uint8_t> body;
  try {
    body = convertor.ConvertSendNetDataToBytes(session->SendPackage, HttpManager::HTTPHeader);
  } catch (const std::exception& e) {
    Engine::Log::Error("HttpManager: the convertor could not make the body of " + api + ": " + e.what());
    Fail(session, e.what());
    return nullptr;
  }
  auto request = Engine::WebRequest::Create(url, "POST");
  for (const auto& [name, value] : HttpManager::HTTPHeader) request->SetRequestHeader(name, value);
  request->SetUploadData(std::move(body), "");
  request->timeout = std::max(0, HttpManager::RequestTimeoutSeconds.Value());
  return request;
}

void HandleReply(const std::shared_ptr<HttpSession>& session, const Engine::WebRequest& request,
                 IHttpDataConvertor& convertor) {
  if (request.result() != Engine::WebRequestResult::Success) {
    Fail(session, request.error());
    return;
  }
  std::shared_ptr<HttpRevPackage> received;
  const std::string response = request.text();
  try {
    received = convertor.FillRevNetData(session->SendPackage->RelevantRevPackage, response,
                                        request.GetResponseHeaders());
  } catch (const std::exception& e) {
    // Its length only: replies may carry device ids.
    Engine::Log::Error("HttpManager: the convertor could not read the reply of " +
                       session->SendPackage->MessageAPI + " (" + Bytes(response.size()) + ")");
    Fail(session, e.what());
    return;
  }
  Succeed(session, std::move(received));
}

}  // namespace

const Engine::TypeInfo& HttpManager::StaticType() {
  static const auto& t = Engine::TypeBuilder<HttpManager>("HttpManager", "TAVRO.HttpManager").Done();
  return t;
}

void HttpManager::POST(std::shared_ptr<HttpSendPackage> sendPackage, SuccessCallback onSuccess,
                       FailureCallback onFailure) {
  // Registered here too: inside a batch of wakes its Awake comes later.
  if (!HttpManagerInstance) HttpManagerInstance = Engine::GameObject::Create()->AddComponent<HttpManager>();
  HttpManagerInstance->Post(std::move(sendPackage), std::move(onSuccess), std::move(onFailure));
}

void HttpManager::Post(std::shared_ptr<HttpSendPackage> sendPackage, SuccessCallback onSuccess,
                       FailureCallback onFailure) {
  if (!sendPackage) {
    Engine::Log::Error("HttpManager.Post: no send package");
    if (onFailure) onFailure("no send package");
    return;
  }
  const std::shared_ptr<IHttpResponser> responser = HttpResponser;
  if (responser && responser->OnNotifyBeforePost(sendPackage) == HttpResponseResult::BREAK) return;
  HttpSessions.push_back(std::make_shared<HttpSession>(std::move(sendPackage), std::move(onSuccess),
                                                       std::move(onFailure)));
}

void HttpManager::KillSession(const std::string& messageAPI) {
  for (const auto& session : HttpSessions)
    if (session && session->SendPackage && session->SendPackage->MessageAPI == messageAPI) session->IsKilled = true;
}

void HttpManager::KillAllSession() {
  for (const auto& session : HttpSessions)
    if (session) session->IsKilled = true;
}

void HttpManager::Awake() {
  if (!HttpManagerInstance) HttpManagerInstance = this;
  gameObject()->SetName("_tavro_http_request");
  Engine::DontDestroyOnLoad(gameObject());
  SendMessage("OnNotifyInitialize");
}

void HttpManager::Update() {
  std::erase_if(HttpSessions, [](const std::shared_ptr<HttpSession>& session) {
    // The list is open to callers; a session without a package cannot be sent.
    if (!session || !session->SendPackage) {
      Engine::Log::Error("HttpManager: dropped a queued session without a send package");
      return true;
    }
    return session->IsKilled && session->State != SessionState::Processing;
  });
  if (HttpSessions.empty() || HttpSessions.front()->State != SessionState::Wait) return;
  HttpSessions.front()->State = SessionState::Processing;
  StartCoroutine(ProcessSession(HttpSessions.front()));
}

Engine::Routine HttpManager::ProcessSession(std::shared_ptr<HttpSession> session) {
  SessionCloser closer{session};
  Engine::WaitForFixedUpdate fixedStep;
  co_await fixedStep;
  closer.waiting = false;
  // The convertor that makes the body also reads the reply.
  const std::shared_ptr<IHttpDataConvertor> convertor = DataConvertor;
  if (!convertor) Engine::Log::Error(kNoConvertor);
  if (session->IsKilled) co_return;
  // Without a convertor the session fails rather than holding the queue.
  if (!convertor) {
    Fail(session, kNoConvertor);
    co_return;
  }
  std::shared_ptr<Engine::WebRequest> request = MakeRequest(session, *convertor);
  if (!request) co_return;
  request->SendWebRequest();
  // A kill ends the wait at once; dropping the request aborts it.
  Engine::WaitUntil finished([request, session] { return request->isDone() || session->IsKilled; });
  closer.waiting = true;
  co_await finished;
  closer.waiting = false;
  if (session->IsKilled) co_return;
  HandleReply(session, *request, *convertor);
}

}  // namespace TAVRO
