// The HTTP session queue over real HTTP against a local server.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "framework/net/HttpManager.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

using TAVRO::HttpManager;
using TAVRO::HttpResponseResult;
using TAVRO::HttpRevPackage;
using TAVRO::HttpSendPackage;
using TAVRO::HttpSession;
using TAVRO::SessionState;

// Expected twice when no convertor is set: as the failure callback's text and as a line in the
// log.
const std::string kNoConvertor = "请在HttpManager中配置一个数据转化器";

// The using-declaration keeps the base's other SerializeFromJson overloads visible, which the
// override would otherwise hide. The convertor needs the one that takes text and returns a bool.
class LoginReply : public HttpRevPackage {
 public:
  using INetPackage::SerializeFromJson;
  // The count travels as text, as LoginRequest writes it. A missing key or a wrong type throws
  // from the JSON library.
  void SerializeFromJson(const nlohmann::json& data) override {
    deviceId = data.at("deviceId").get<std::string>();
    count = To_int(data.at("count").get<std::string>());
  }
  std::string deviceId;
  int count = 0;
};

// The test server sends the body back, so the keys written here must match the ones LoginReply
// reads.
class LoginRequest : public HttpSendPackage {
 public:
  nlohmann::json ToJson() override { return {{"deviceId", deviceId}, {"count", Engine::Format::Int(count)}}; }
  std::string deviceId;
  int count = 0;
};

// Bodies are the package's JSON; replies fill the receive package from JSON.
class JsonConvertor : public TAVRO::IHttpDataConvertor {
 public:
  // Encodes the body and adds a signature header to the table it is given, which is the one sent
  // with the request. failBody throws before anything is changed.
  std::vector<uint8_t> ConvertSendNetDataToBytes(const std::shared_ptr<HttpSendPackage>& sendPackage,
                                                 std::map<std::string, std::string>& header) override {
    if (failBody) throw std::runtime_error("cannot encode");
    header["X-Signature"] = "signed-" + sendPackage->MessageAPI;
    // A non-empty rawBody replaces the package's JSON, which lets a test have an unreadable reply
    // echoed back.
    const std::string text = rawBody.empty() ? sendPackage->ToJson().dump() : rawBody;
    return {text.begin(), text.end()};
  }
  // Fills the package that came with the request, or makes one if asked to. With neither, it
  // returns null and the post still counts as a success.
  std::shared_ptr<HttpRevPackage> FillRevNetData(const std::shared_ptr<HttpRevPackage>& revPackage,
                                                 const std::string& response,
                                                 const std::map<std::string, std::string>& responseHeader) override {
    // Stored before parsing, so the headers are available even when the reply turns out to be
    // unreadable.
    lastResponseHeaders = responseHeader;
    std::shared_ptr<HttpRevPackage> target = revPackage;
    if (!target && makeReplyWhenNone) target = std::make_shared<LoginReply>();
    // A false result is turned into an exception, whose text the manager passes on to the failure
    // callback.
    if (target && !target->SerializeFromJson(response)) throw std::runtime_error("reply is not JSON");
    return target;
  }
  bool failBody = false;
  bool makeReplyWhenNone = false;
  std::string rawBody;
  std::map<std::string, std::string> lastResponseHeaders;
};

// Records what the manager hands over at each stage and gives the preset answer, so a test can
// choose where BREAK applies.
class AnsweringResponser : public TAVRO::IHttpResponser {
 public:
  HttpResponseResult OnNotifyBeforePost(const std::shared_ptr<HttpSendPackage>& sendPackage) override {
    postedPackage = sendPackage;
    return beforePost;
  }
  HttpResponseResult OnNotifyResponseSucceed(const std::shared_ptr<HttpSession>& session) override {
    seenSession = session;
    ++succeeded;
    return onSucceed;
  }
  HttpResponseResult OnNotifyResponseFailed(const std::string& error,
                                            const std::shared_ptr<HttpSendPackage>& sendPackage) override {
    seenError = error;
    failedPackage = sendPackage;
    ++failed;
    return onFailed;
  }
  // CONTINUE everywhere lets the post run as though no responser were set; a test changes just the
  // answer it is about.
  HttpResponseResult beforePost = HttpResponseResult::CONTINUE;
  HttpResponseResult onSucceed = HttpResponseResult::CONTINUE;
  HttpResponseResult onFailed = HttpResponseResult::CONTINUE;
  std::shared_ptr<HttpSendPackage> postedPackage, failedPackage;
  std::shared_ptr<HttpSession> seenSession;
  std::string seenError;
  int succeeded = 0, failed = 0;
};

// What the callbacks of one post saw.
struct Outcome {
  int successes = 0, failures = 0;
  std::shared_ptr<HttpRevPackage> received;
  std::string error;
  // True from the first callback on. It does not notice a second one, which is why the tests also
  // compare the exact counts.
  bool Settled() const { return successes + failures > 0; }
};

// The manager's settings and queue are static and outlive a single test, so the fixture sets them
// anew each time through Defaults.
class HttpManagerTest : public ArboTest::TestEngine {
 protected:
  // The site folder must exist before the server is built on it, and Defaults comes last because
  // it needs the server's address and the convertor.
  void SetUp() override {
    TestEngine::SetUp();
    std::filesystem::create_directories(mRoot / "site");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "site");
    mConvertor = std::make_shared<JsonConvertor>();
    Defaults();
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }
  // Also called between the cases of one test. The convertor is reset in place, so the manager and
  // the fixture go on sharing the same object.
  void Defaults() {
    HttpManager::HTTP_HOST_IP = mServer->Url("/api/");
    HttpManager::HTTPHeader = {{"X-App", "arbo"}};
    HttpManager::DataConvertor = mConvertor;
    HttpManager::HttpResponser.reset();
    HttpManager::RequestTimeoutSeconds = 30;
    *mConvertor = JsonConvertor();
  }

  // The receive package is attached up front for the convertor to fill. A test that wants none
  // resets it before sending.
  static std::shared_ptr<LoginRequest> Request(const std::string& api, const std::string& deviceId = "dev-1") {
    auto request = std::make_shared<LoginRequest>();
    request->MessageAPI = api;
    request->deviceId = deviceId;
    request->count = 3;
    request->RelevantRevPackage = std::make_shared<LoginReply>();
    return request;
  }
  // Both callbacks share ownership of the outcome, so it stays valid however late they run.
  // onEither runs after the outcome is updated and can rely on it.
  static std::shared_ptr<Outcome> Send(std::shared_ptr<HttpSendPackage> package,
                                       std::function<void()> onEither = nullptr) {
    auto outcome = std::make_shared<Outcome>();
    HttpManager::POST(
        std::move(package),
        [outcome, onEither](std::shared_ptr<HttpRevPackage> received) {
          ++outcome->successes;
          outcome->received = std::move(received);
          if (onEither) onEither();
        },
        [outcome, onEither](const std::string& error) {
          ++outcome->failures;
          outcome->error = error;
          if (onEither) onEither();
        });
    return outcome;
  }
  bool Until(const std::function<bool()>& done) { return ArboTest::StepUntil(*mRuntime, done); }
  // A settled outcome does not mean an empty queue: the finished session is removed at the
  // following pass, so this needs further frames.
  bool QueueDrained() {
    return Until([] { return HttpManager::HttpSessions.empty(); });
  }
  // Compares by identity, so two requests to the same path are told apart.
  static bool Queued(const std::shared_ptr<HttpSendPackage>& package) {
    return std::any_of(HttpManager::HttpSessions.begin(), HttpManager::HttpSessions.end(),
                       [&](const auto& s) { return s->SendPackage == package; });
  }
  // A URL of a port nobody listens on.
  std::string ClosedPortUrl() {
    // The temporary server takes a port and gives it up when the function returns, which leaves an
    // address that refuses connections.
    ArboTest::TestHttpServer gone(mRoot / "site");
    return gone.Url("/api/");
  }

  std::unique_ptr<ArboTest::TestHttpServer> mServer;
  // Shared with HttpManager::DataConvertor, so flags set here take effect on the next post.
  std::shared_ptr<JsonConvertor> mConvertor;
};

TEST_F(HttpManagerTest, PostsGoOutOneAtATimeInTheOrderPosted) {
  std::vector<std::string> order;
  std::map<std::string, int> othersSeenWhenAAnswered;
  // The counts are taken inside the callback of a, the last moment before b could be sent.
  auto a = Send(Request("a", "dev-a"), [&] {
    order.push_back("a");
    othersSeenWhenAAnswered = {{"b", mServer->RequestCount("/api/b")}, {"c", mServer->RequestCount("/api/c")}};
  });
  auto b = Send(Request("b", "dev-b"), [&] { order.push_back("b"); });
  auto c = Send(Request("c", "dev-c"), [&] { order.push_back("c"); });

  // One manager on its kept object serves all three.
  Engine::GameObject* holder = Engine::GameObject::Find("_tavro_http_request");
  // The first post created this object by itself, and the later two must reuse it.
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(mRuntime->IsKept(holder));
  EXPECT_EQ(HttpManager::HttpManagerInstance.Get(), holder->GetComponent<HttpManager>());
  EXPECT_EQ(Engine::GameObject::FindObjectsOfType<HttpManager>().size(), 1u);
  ASSERT_EQ(HttpManager::HttpSessions.size(), 3u);
  // Own references to the sessions, so their state can still be read once the queue has dropped
  // them.
  const std::shared_ptr<HttpSession> first = HttpManager::HttpSessions[0];
  const std::shared_ptr<HttpSession> second = HttpManager::HttpSessions[1];

  // One pass starts the head of the queue and leaves the others waiting.
  Step();
  EXPECT_EQ(first->State, SessionState::Processing);
  EXPECT_EQ(second->State, SessionState::Wait);

  ASSERT_TRUE(Until([&] { return a->Settled(); }));
  // Zero requests for b and c show that neither was sent while a was under way.
  EXPECT_EQ(othersSeenWhenAAnswered, (std::map<std::string, int>{{"b", 0}, {"c", 0}}));
  // The finished session leaves at the next pass, which starts the next one.
  EXPECT_EQ(HttpManager::HttpSessions.front(), first);
  EXPECT_EQ(first->State, SessionState::Completed);
  EXPECT_TRUE(first->IsKilled);
  EXPECT_EQ(second->State, SessionState::Wait);
  Step();
  EXPECT_EQ(HttpManager::HttpSessions.front(), second);
  EXPECT_EQ(second->State, SessionState::Processing);

  ASSERT_TRUE(Until([&] { return b->Settled() && c->Settled(); }));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  // Each reply carries the device id of its own request, so a mixed-up session would be caught
  // even if the order were right.
  for (const auto& [outcome, id] : {std::pair{a, "dev-a"}, {b, "dev-b"}, {c, "dev-c"}}) {
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->failures, 0);
    auto reply = std::dynamic_pointer_cast<LoginReply>(outcome->received);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->deviceId, id);
    EXPECT_EQ(reply->count, 3);
  }
  EXPECT_TRUE(QueueDrained());
}

TEST_F(HttpManagerTest, SuccessHandsOnThePackageTheConvertorFilled) {
  // The receive package of the send package, filled, with the headers both ways.
  auto login = Request("login");
  auto filled = Send(login);
  ASSERT_TRUE(Until([&] { return filled->Settled(); }));
  EXPECT_EQ(filled->successes, 1);
  // Compares pointers: the callback gets the very package that was attached to the request, not a
  // copy.
  EXPECT_EQ(filled->received, login->RelevantRevPackage);
  EXPECT_EQ(std::static_pointer_cast<LoginReply>(filled->received)->deviceId, "dev-1");
  EXPECT_EQ(mServer->LastRequestHeader("/api/login", "X-App"), "arbo");
  // Added by the convertor to the same table while it made the body.
  EXPECT_EQ(mServer->LastRequestHeader("/api/login", "X-Signature"), "signed-login");
  // Response header names are stored in lower case, so lookups have to use that form.
  EXPECT_EQ(mConvertor->lastResponseHeaders["content-type"], "application/octet-stream");

  // A package the convertor made itself reaches the callback.
  mConvertor->makeReplyWhenNone = true;
  // With no receive package attached, the reply can reach the callback only in the one the
  // convertor makes.
  auto bare = Request("bare");
  bare->RelevantRevPackage.reset();
  auto made = Send(bare);
  ASSERT_TRUE(Until([&] { return made->Settled(); }));
  EXPECT_EQ(made->successes, 1);
  auto reply = std::dynamic_pointer_cast<LoginReply>(made->received);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->deviceId, "dev-1");

  // Default packages: the path "Unknown", and no package for the callback.
  mConvertor->makeReplyWhenNone = false;
  // An untouched package still goes out. Its default MessageAPI ends up in the path, and a null
  // receive package is not treated as a failure.
  auto plain = Send(std::make_shared<HttpSendPackage>());
  ASSERT_TRUE(Until([&] { return plain->Settled(); }));
  EXPECT_EQ(plain->successes, 1);
  EXPECT_EQ(plain->received, nullptr);
  EXPECT_EQ(mServer->RequestCount("/api/Unknown"), 1);
  EXPECT_TRUE(QueueDrained());
}

TEST_F(HttpManagerTest, FailuresReachTheFailureCallbackAndTheQueueMovesOn) {
  // Sent as the device id in every failing request, so that the log can be searched for leaked
  // body text afterwards.
  const std::string secret = "dev-9b41e07c";
  // arrange sets up the failure after the defaults are restored. The last case echoes "not json "
  // and the 12-character id, 9 + 12 = 21 bytes, which is the length its log line must give.
  const struct {
    const char* what;
    std::function<void()> arrange;
    std::string error;      // the failure callback's text
    std::string logLine;    // an error line written for it, or ""
  } cases[] = {
      {"status", [&] { mServer->Fail("/api/x", 500); }, "HTTP/1.1 500 Internal Server Error", ""},
      {"connection refused", [&] { HttpManager::HTTP_HOST_IP = ClosedPortUrl(); },
       "Cannot connect to destination host", ""},
      {"time-out",
       [&] {
         // The limit is cut to one second so that the stalled path runs into it without a long
         // wait.
         HttpManager::RequestTimeoutSeconds = 1;
         mServer->Stall("/api/x", 10000);
       },
       "Request timeout", ""},
      {"no convertor", [&] { HttpManager::DataConvertor.reset(); }, kNoConvertor, kNoConvertor},
      {"not a web address", [&] { HttpManager::HTTP_HOST_IP = (mRoot / "site").string() + "/"; },
       "Unsupported protocol", "only http and https requests are sent"},
      {"body not made", [&] { mConvertor->failBody = true; }, "cannot encode",
       "HttpManager: the convertor could not make the body of x: cannot encode"},
      // The echoed body is not JSON; the reply is logged by its length only.
      {"reply unreadable", [&] { mConvertor->rawBody = "not json " + secret; }, "reply is not JSON",
       "HttpManager: the convertor could not read the reply of x (21 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes back whatever the previous case arranged, so that each failure has a single cause.
    Defaults();
    mServer->Reset("/api/x");
    ClearLog();
    c.arrange();
    auto failed = Send(Request("x", secret));
    ASSERT_TRUE(Until([&] { return failed->Settled(); }));
    EXPECT_EQ(failed->failures, 1);
    EXPECT_EQ(failed->successes, 0);
    EXPECT_EQ(failed->error, c.error);
    // An empty logLine means the case makes no demand on the log.
    if (!c.logLine.empty()) {
      EXPECT_TRUE(LogContains(c.logLine));
    }
    // Holds for every case: a failure may be logged, but without the contents of the body.
    EXPECT_EQ(LogCount(secret), 0);
    EXPECT_TRUE(QueueDrained());

    // Nothing is left holding the queue.
    Defaults();
    mServer->Reset("/api/x");
    // An ordinary post after each failure proves that the failed session released the queue.
    auto next = Send(Request("next"));
    ASSERT_TRUE(Until([&] { return next->Settled(); }));
    EXPECT_EQ(next->successes, 1);
  }
}

TEST_F(HttpManagerTest, KilledSessionsLeaveWithoutCallbacks) {
  mServer->Stall("/api/slow", 30000);
  auto slow = Send(Request("slow"));
  auto waitingPackage = Request("waiting");
  auto waiting = Send(waitingPackage);
  auto next = Send(Request("next"));
  // Waits until the server has the request, so that slow is truly in flight and not merely queued
  // when it is killed.
  ASSERT_TRUE(Until([&] { return mServer->RequestCount("/api/slow") == 1; }));
  const std::shared_ptr<HttpSession> inFlight = HttpManager::HttpSessions.front();

  // A waiting session leaves at the next pass.
  HttpManager::KillSession("waiting");
  // Sessions are killed by their MessageAPI. This one leaves from behind the head while the head
  // goes on undisturbed.
  Step();
  EXPECT_FALSE(Queued(waitingPackage));
  EXPECT_EQ(inFlight->State, SessionState::Processing);

  // The session in flight stops waiting for its stalled reply at once, and the
  // next session starts in the frame after.
  HttpManager::KillSession("slow");
  // The first frame marks the session in flight as completed; the second removes it and starts the
  // next.
  Step();
  EXPECT_EQ(inFlight->State, SessionState::Completed);
  Step();
  EXPECT_EQ(HttpManager::HttpSessions.front()->SendPackage->MessageAPI, "next");
  EXPECT_EQ(HttpManager::HttpSessions.front()->State, SessionState::Processing);
  ASSERT_TRUE(Until([&] { return next->Settled(); }));
  EXPECT_EQ(next->successes, 1);
  // A killed session counts neither as a success nor as a failure, so neither callback may run.
  EXPECT_FALSE(slow->Settled());
  EXPECT_FALSE(waiting->Settled());
  EXPECT_EQ(mServer->RequestCount("/api/waiting"), 0);

  // Killing all drops every session before any is sent.
  auto d = Send(Request("d"));
  auto e = Send(Request("e"));
  // Called before the first Step, so neither session has been started yet.
  HttpManager::KillAllSession();
  Step();
  EXPECT_TRUE(HttpManager::HttpSessions.empty());
  // Leaves time for a stray request or callback to show itself before the counts are checked.
  Step(30);
  EXPECT_FALSE(d->Settled());
  EXPECT_FALSE(e->Settled());
  EXPECT_EQ(mServer->RequestCount("/api/d") + mServer->RequestCount("/api/e"), 0);
}

TEST_F(HttpManagerTest, TheResponserMayKeepAPackageOrSwallowACallback) {
  using R = HttpResponseResult;
  // beforePost decides whether the package is queued at all. The other two answers decide whether
  // the caller's callback runs, while the request itself is still made.
  const struct {
    const char* what;
    R beforePost, onSucceed, onFailed;
    bool failPath;
    bool queued;
    int successes, failures;
  } cases[] = {
      {"kept from the queue", R::BREAK, R::CONTINUE, R::CONTINUE, false, false, 0, 0},
      {"success passed", R::CONTINUE, R::CONTINUE, R::CONTINUE, false, true, 1, 0},
      {"success swallowed", R::CONTINUE, R::BREAK, R::CONTINUE, false, true, 0, 0},
      {"failure passed", R::CONTINUE, R::CONTINUE, R::CONTINUE, true, true, 0, 1},
      {"failure swallowed", R::CONTINUE, R::CONTINUE, R::BREAK, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new responser for each case starts its counters at zero.
    auto responser = std::make_shared<AnsweringResponser>();
    responser->beforePost = c.beforePost;
    responser->onSucceed = c.onSucceed;
    responser->onFailed = c.onFailed;
    HttpManager::HttpResponser = responser;
    // The index of the case gives each one its own path, so the request counts do not carry over.
    const std::string api = "r" + Engine::Format::Int(&c - cases);
    if (c.failPath) mServer->Fail("/api/" + api, 503);
    auto package = Request(api);
    auto outcome = Send(package);
    // The responser is asked during POST itself, so both this and the queue can be checked without
    // a Step.
    EXPECT_EQ(responser->postedPackage, package);
    EXPECT_EQ(Queued(package), c.queued);
    // Either way the session finishes and leaves the queue.
    ASSERT_TRUE(Until([&] { return !Queued(package) && (!c.queued || responser->succeeded + responser->failed > 0); }));
    // Extra frames would bring out a callback that arrives late in spite of BREAK, or one that
    // runs twice.
    Step(3);
    EXPECT_EQ(outcome->successes, c.successes);
    EXPECT_EQ(outcome->failures, c.failures);
    EXPECT_EQ(mServer->RequestCount("/api/" + api), c.queued ? 1 : 0);
    if (c.queued && c.failPath) {
      EXPECT_EQ(responser->seenError, "HTTP/1.1 503 Service Unavailable");
      EXPECT_EQ(responser->failedPackage, package);
    }
    // On success the responser sees the whole session, on failure just the error text and the send
    // package.
    if (c.queued && !c.failPath) {
      ASSERT_NE(responser->seenSession, nullptr);
      EXPECT_EQ(responser->seenSession->SendPackage, package);
    }
  }
}

TEST_F(HttpManagerTest, AStoppedRequestRoutineDoesNotHoldTheQueue) {
  // Both ways end the routine that waits for the reply. A deactivated manager is switched on again
  // for the next post; a destroyed one has to be replaced, so its resume does nothing.
  const struct {
    const char* what;
    std::function<void(Engine::GameObject&)> stop, resume;
  } cases[] = {
      {"manager object deactivated", [](Engine::GameObject& go) { go.SetActive(false); },
       [](Engine::GameObject& go) { go.SetActive(true); }},
      {"manager destroyed", [](Engine::GameObject& go) { Engine::Destroy(&go); }, [](Engine::GameObject&) {}},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate path per round, so the wait below sees this round's request and not the previous
    // one.
    const std::string slowApi = "slow" + Engine::Format::Int(++round);
    mServer->Stall("/api/" + slowApi, 30000);
    ClearLog();
    auto slow = Send(Request(slowApi));
    ASSERT_TRUE(Until([&] { return mServer->RequestCount("/api/" + slowApi) == 1; }));
    // Fetched in every round, because the object of an earlier round may have been destroyed.
    Engine::GameObject* holder = HttpManager::HttpManagerInstance->gameObject();
    c.stop(*holder);
    Step();
    EXPECT_TRUE(LogContains("HttpManager: the session of " + slowApi + " was stopped before its reply arrived"));
    c.resume(*holder);
    // A new post finds (or makes) a manager and goes out.
    auto next = Send(Request("next"));
    ASSERT_TRUE(Until([&] { return next->Settled(); }));
    EXPECT_EQ(next->successes, 1);
    // The interrupted post stays silent: the log line is its only trace, and neither callback
    // runs.
    EXPECT_FALSE(slow->Settled());
    EXPECT_TRUE(QueueDrained());
  }
  // The replacement made after the destroy must not leave a second manager behind.
  EXPECT_EQ(Engine::GameObject::FindObjectsOfType<HttpManager>().size(), 1u);
}

// Counts the OnNotifyInitialize messages that reach the object it sits on.
class InitProbe : public Engine::Component {
  ARBO_TYPE(InitProbe, Engine::Component)
 public:
  int initialized = 0;
  void OnNotifyInitialize() { ++initialized; }
};

}  // namespace

// The message is found by its registered name, so without this entry the method would not be
// called. The static local is built once, on first use.
const Engine::TypeInfo& InitProbe::StaticType() {
  static const auto& t =
      Engine::TypeBuilder<InitProbe>("HttpInitProbe").Message("OnNotifyInitialize", &InitProbe::OnNotifyInitialize).Done();
  return t;
}

namespace {

TEST_F(HttpManagerTest, AManagerInTheSceneWakesOnItsObjectAndServesThePosts) {
  Engine::GameObject* go = Engine::GameObject::Create("holder");
  // Added before the manager, because the message goes out while the manager is being added and a
  // later probe would miss it.
  auto* probe = go->AddComponent<InitProbe>();
  auto* manager = go->AddComponent<HttpManager>();
  // The manager renames and keeps whatever object it is placed on, so it matches the one a post
  // would have created.
  EXPECT_EQ(go->GetName(), "_tavro_http_request");
  EXPECT_TRUE(mRuntime->IsKept(go));
  EXPECT_EQ(probe->initialized, 1);
  EXPECT_EQ(HttpManager::HttpManagerInstance.Get(), manager);

  auto sent = Send(Request("scene"));
  // The post uses the manager already in the scene instead of making another.
  EXPECT_EQ(Engine::GameObject::FindObjectsOfType<HttpManager>().size(), 1u);
  ASSERT_TRUE(Until([&] { return sent->Settled(); }));
  EXPECT_EQ(sent->successes, 1);
  ASSERT_TRUE(QueueDrained());

  // No package: refused at once through the failure callback.
  auto none = Send(nullptr);
  // The failure callback has run by the time POST returns; no frame is needed and nothing is
  // queued.
  EXPECT_EQ(none->failures, 1);
  EXPECT_EQ(none->error, "no send package");
  EXPECT_TRUE(LogContains("HttpManager.Post: no send package"));
  EXPECT_TRUE(HttpManager::HttpSessions.empty());
}

}  // namespace
