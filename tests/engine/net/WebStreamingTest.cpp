// Streaming handlers, time-outs, sends from worker threads and the per-server limit.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/core/BackgroundJobs.h"
#include "engine/net/DownloadHandlerScript.h"
#include "engine/net/ServerConnections.h"
#include "engine/net/WebRequest.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Engine::DownloadHandlerScript;
using Engine::WebRequest;
using Result = Engine::WebRequestResult;
using Stop = Engine::WebRequestStop;

// The events a script handler got, in order; they come on the worker.
struct Events {
  // Held by the callbacks, which run on a worker. The tests read the fields below without it, once
  // the operation is done.
  std::mutex mutex;
  std::vector<std::string> order;
  long code = 0;
  // Starts at -2, because -1 is a real answer: a body whose length was not declared.
  int64_t length = -2;
  Engine::WebHeaders headers;
  std::string body;
  Engine::TransferOutcome outcome;
  std::atomic<bool> onMainThread{false};

  // The callbacks keep a plain pointer to this object and a reference to the runtime, so both must
  // outlive the transfer. The tests declare their Events before the request for that reason. With
  // acceptResponse false the response is still recorded but then refused.
  std::shared_ptr<DownloadHandlerScript> Handler(Engine::Runtime& runtime, bool acceptResponse = true) {
    auto handler = std::make_shared<DownloadHandlerScript>();
    handler->onResponse = [this, &runtime, acceptResponse](long c, int64_t l, const Engine::WebHeaders& h) {
      std::lock_guard<std::mutex> lock(mutex);
      if (runtime.IsMainThread()) onMainThread = true;
      order.push_back("response");
      code = c;
      length = l;
      headers = h;
      return acceptResponse;
    };
    handler->onData = [this](const uint8_t* data, size_t size) {
      std::lock_guard<std::mutex> lock(mutex);
      // Pieces that follow each other count as one "data" entry, because their number depends on
      // how the network splits the body. back() needs an entry to look at; the response event has
      // put one there.
      if (order.back() != "data") order.push_back("data");
      body.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
    handler->onComplete = [this, &runtime](const Engine::TransferOutcome& o) {
      std::lock_guard<std::mutex> lock(mutex);
      if (runtime.IsMainThread()) onMainThread = true;
      order.push_back("complete");
      outcome = o;
    };
    return handler;
  }
};

class WebStreamingTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mWww = mRoot / "www";
    // Long enough that the server can pause after 100000 bytes with most of the body still to
    // come.
    for (int i = 0; i < 300000; ++i) mData.push_back(static_cast<char>('a' + i % 26));
    WriteFile(mWww / "data.bin", mData);
    mServer = std::make_unique<ArboTest::TestHttpServer>(mWww);
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }
  void Fetch(const std::shared_ptr<WebRequest>& request) {
    auto op = request->SendWebRequest();
    // ASSERT macros need a function that returns void, which is why the caller keeps the request
    // itself.
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  }
  // The handler writes into "events", which therefore has to outlive the request.
  std::shared_ptr<WebRequest> Streamed(const std::string& path, Events& events, bool accept = true) {
    auto request = WebRequest::Get(mServer->Url(path));
    request->SetDownloadHandler(events.Handler(*mRuntime, accept));
    return request;
  }

  fs::path mWww;
  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebStreamingTest, AScriptHandlerGetsTheResponseThenTheBodyThenTheOutcome) {
  struct Case {
    const char* label;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*mode)(ArboTest::TestHttpServer&);
    const char* path;
    long code;
    int64_t length;
    Result result;
    bool body;
  };
  // A chunked body has no declared length and reports -1. The 9 of the last row is the length of
  // the server's "Not Found" text.
  const Case cases[] = {
      {"plain", [](ArboTest::TestHttpServer&) {}, "/data.bin", 200, 300000, Result::Success, true},
      {"chunked", [](ArboTest::TestHttpServer& s) { s.Chunked("/data.bin"); }, "/data.bin", 200, -1,
       Result::Success, true},
      {"missing", [](ArboTest::TestHttpServer&) {}, "/missing.bin", 404, 9, Result::ProtocolError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Lifts the mode of the previous case; otherwise "chunked" would carry over.
    mServer->Reset("/data.bin");
    c.mode(*mServer);
    Events events;
    auto request = Streamed(c.path, events);
    Fetch(request);
    // The same order holds for the 404, whose error text reaches the handler as data too.
    std::vector<std::string> expected = {"response", "data", "complete"};
    EXPECT_EQ(events.order, expected);
    EXPECT_FALSE(events.onMainThread.load());
    EXPECT_EQ(events.code, c.code);
    EXPECT_EQ(events.length, c.length);
    EXPECT_EQ(events.outcome.result, c.result);
    EXPECT_EQ(events.outcome.responseCode, c.code);
    EXPECT_TRUE(events.outcome.responded);
    EXPECT_EQ(events.outcome.stop, Stop::None);
    EXPECT_EQ(request->result(), c.result);
    if (c.body) {
      EXPECT_TRUE(events.body == mData);
      EXPECT_NE(events.headers.at("last-modified"), "");
    }
  }

  // A body-less answer still has its response before the outcome.
  Events cached;
  auto request = Streamed("/data.bin", cached);
  // The date lies far after the file's own, so the server finds nothing newer and answers 304.
  request->SetRequestHeader("If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT");
  Fetch(request);
  EXPECT_EQ(cached.order, (std::vector<std::string>{"response", "complete"}));
  EXPECT_EQ(cached.code, 304);
  // Unlike a 404, a 304 counts as a success although it brings no body.
  EXPECT_EQ(cached.outcome.result, Result::Success);
}

TEST_F(WebStreamingTest, ASpeedLimitStillDeliversTheWholeBodyInOrder) {
  Events events;
  auto request = Streamed("/data.bin", events);
  // 2097152 bytes a second lets the 300000 bytes through in about a seventh of a second, so the
  // test stays short.
  request->maxReceiveBytesPerSecond = 2 << 20;  // pieces held back and handed over again
  Fetch(request);
  EXPECT_EQ(request->result(), Result::Success);
  EXPECT_TRUE(events.body == mData);
  EXPECT_EQ(request->downloadedBytes(), mData.size());
}

// A handler that paces itself per piece gets pieces no longer than it asked for.
TEST_F(WebStreamingTest, AHandlerGetsPiecesNoLongerThanItAskedFor) {
  for (int64_t asked : {int64_t{4096}, int64_t{100}}) {
    SCOPED_TRACE(asked);
    auto request = WebRequest::Get(mServer->Url("/data.bin"));
    request->receiveBufferBytes = asked;
    size_t longest = 0;
    std::string body;
    auto handler = std::make_shared<DownloadHandlerScript>();
    handler->onData = [&](const uint8_t* data, size_t size) {
      longest = std::max(longest, size);
      body.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
    request->SetDownloadHandler(handler);
    Fetch(request);
    EXPECT_EQ(request->result(), Result::Success);
    EXPECT_TRUE(body == mData);
    // Asking for 4096 allows pieces of up to 4096 bytes; asking for 100 is raised to the floor, so
    // pieces of up to 1024 pass.
    EXPECT_LE(longest, static_cast<size_t>(std::max<int64_t>(asked, 1024)));  // 1024 at the least
  }
}

// A start delay (a retry's wait) holds the request back on its worker; Abort ends the
// wait at once, and the server never hears of it.
TEST_F(WebStreamingTest, AStartDelayWaitsBeforeTheRequestAndAbortEndsIt) {
  auto delayed = WebRequest::Get(mServer->Url("/data.bin"));
  delayed->startDelayMilliseconds = 300;
  auto op = delayed->SendWebRequest();
  Step(5);
  // Frames go by while the worker is still waiting, and the server has not been asked yet.
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(delayed->result(), Result::Success);
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);

  auto aborted = WebRequest::Get(mServer->Url("/data.bin"));
  // A full minute, so an early end can come from Abort alone and not from the delay running out.
  aborted->startDelayMilliseconds = 60000;
  op = aborted->SendWebRequest();
  Step(2);
  aborted->Abort();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(aborted->stop(), Stop::Aborted);
  EXPECT_EQ(aborted->error(), "Request aborted");
  // Still the one request of the first half.
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);
}

TEST_F(WebStreamingTest, AResponseTheHandlerRefusesEndsTheTransferBeforeTheBody) {
  Events events;
  auto request = Streamed("/data.bin", events, false);
  Fetch(request);
  // The outcome is reported after a refusal too, so a handler can rely on "complete" to finish its
  // work.
  EXPECT_EQ(events.order, (std::vector<std::string>{"response", "complete"}));
  EXPECT_EQ(request->result(), Result::DataProcessingError);
  EXPECT_EQ(request->error(), "Refused by the download handler");
  EXPECT_EQ(request->downloadedBytes(), 0u);
}

TEST_F(WebStreamingTest, ResponseAndInactivityTimeOutsEndTheirTransfers) {
  struct Case {
    const char* label;
    void (*mode)(ArboTest::TestHttpServer&);
    // Zero turns a time-out off, so each case has one limit at work.
    int responseMs, inactivityMs;
    Stop stop;
    const char* error;
    bool responded;
  };
  // In the second case the pause comes after 100000 bytes, so the headers are already in and
  // "responded" is true. The third shows that the inactivity limit also covers the wait for the
  // headers, with its own stop reason.
  const Case cases[] = {
      {"no headers", [](ArboTest::TestHttpServer& s) { s.Delay("/data.bin", 3000); }, 200, 0,
       Stop::ResponseTimeout, "No response within the time-out", false},
      {"body pauses", [](ArboTest::TestHttpServer& s) { s.Stall("/data.bin", 3000, 100000); }, 0, 200,
       Stop::InactivityTimeout, "No data within the inactivity time-out", true},
      {"no headers, inactivity only", [](ArboTest::TestHttpServer& s) { s.Delay("/data.bin", 3000); }, 0, 200,
       Stop::InactivityTimeout, "No data within the inactivity time-out", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mServer->Reset("/data.bin");
    c.mode(*mServer);
    Events events;
    auto request = Streamed("/data.bin", events);
    request->responseTimeoutMilliseconds = c.responseMs;
    request->inactivityTimeoutMilliseconds = c.inactivityMs;
    Fetch(request);
    EXPECT_EQ(request->result(), Result::ConnectionError);
    EXPECT_EQ(request->error(), c.error);
    EXPECT_EQ(request->stop(), c.stop);
    EXPECT_EQ(events.outcome.stop, c.stop);
    EXPECT_EQ(events.outcome.responded, c.responded);
    EXPECT_EQ(events.order.back(), "complete");
    if (c.responded) {
      // What came before the pause has reached the handler in full, although the transfer failed.
      EXPECT_EQ(events.body.size(), 100000u);
    }
  }
  // A slow but steady body is not inactive.
  mServer->Reset("/data.bin");
  auto steady = WebRequest::Get(mServer->Url("/data.bin"));
  // The limit runs on pauses between data, and none here comes near two seconds.
  steady->inactivityTimeoutMilliseconds = 2000;
  Fetch(steady);
  EXPECT_EQ(steady->result(), Result::Success);
}

TEST_F(WebStreamingTest, AbortFromAnotherThreadStopsAStalledBody) {
  mServer->Stall("/data.bin", 20000, 100000);
  Events events;
  auto request = Streamed("/data.bin", events);
  auto op = request->SendWebRequest();
  // The server holds back everything after byte 100000, so the count rests there and the abort is
  // sure to fall in the middle of the body.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return request->downloadedBytes() == 100000; }));
  std::thread([request] { request->Abort(); }).join();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_EQ(request->stop(), Stop::Aborted);
  EXPECT_EQ(events.outcome.stop, Stop::Aborted);
}

TEST_F(WebStreamingTest, ARequestSentFromAWorkerThreadStartsAtTheNextFrame) {
  Events events;
  auto request = Streamed("/data.bin", events);
  std::shared_ptr<Engine::WebRequestAsyncOperation> op;
  // The join comes before "op" is read, so no lock is needed for it.
  std::thread([&] { op = request->SendWebRequest(); }).join();
  ASSERT_TRUE(op);
  EXPECT_EQ(Engine::BackgroundJobs::Get().pending(), 0u);  // nothing runs before the frame
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(request->result(), Result::Success);
  EXPECT_TRUE(events.body == mData);

  // Aborted before its frame came: it ends without asking the server.
  auto early = WebRequest::Get(mServer->Url("/hello"));
  std::thread([&] {
    op = early->SendWebRequest();
    // The main thread sits in join and steps no frame, so the abort is certain to come before the
    // start.
    early->Abort();
  }).join();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(early->stop(), Stop::Aborted);
  EXPECT_EQ(mServer->RequestCount("/hello"), 0);
}

TEST_F(WebStreamingTest, TheConnectionLimitMakesTransfersToOneServerTakeTurns) {
  // Serves the same folder on a port of its own, which makes it a different server for the limit.
  ArboTest::TestHttpServer other(mWww);
  WebRequest::SetMaxConnectionsPerServer(1);
  EXPECT_EQ(WebRequest::maxConnectionsPerServer(), 1);
  // The first transfer stops after 1000 bytes and keeps hold of the one connection allowed.
  mServer->Stall("/data.bin", 20000, 1000);
  auto first = WebRequest::Get(mServer->Url("/data.bin"));
  auto firstOp = first->SendWebRequest();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return first->downloadedBytes() == 1000; }));
  EXPECT_EQ(Engine::ServerConnections::InUse(mServer->Url("/")), 1);

  // The query does not matter to the server's count: this request is counted under "/data.bin"
  // further down.
  auto queued = WebRequest::Get(mServer->Url("/data.bin?second"));
  auto queuedOp = queued->SendWebRequest();
  auto elsewhere = WebRequest::Get(other.Url("/data.bin"));
  auto elsewhereOp = elsewhere->SendWebRequest();
  // Another server is not held back; this one's second transfer waits its turn.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return elsewhereOp->isDone(); }));
  EXPECT_EQ(elsewhere->result(), Result::Success);
  // The count is still that of the first transfer, so the queued one waits before it connects.
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);
  EXPECT_FALSE(queued->isDone());

  // The stall is lifted before the abort, because the abort frees the connection and the queued
  // transfer may start right away; it would stall as well.
  mServer->Reset("/data.bin");
  first->Abort();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return queuedOp->isDone(); }));
  EXPECT_EQ(queued->result(), Result::Success);
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 2);
  // Both the aborted and the finished transfer have given their connection back.
  EXPECT_EQ(Engine::ServerConnections::InUse(mServer->Url("/")), 0);
}

TEST_F(WebStreamingTest, ServersAreKeyedBySchemeHostAndPort) {
  using Engine::ServerConnections;
  EXPECT_EQ(ServerConnections::ServerOf("http://127.0.0.1:8080/a/b?c"), "http://127.0.0.1:8080");
  // A missing port is filled in from the scheme, 80 for http and 443 for https.
  EXPECT_EQ(ServerConnections::ServerOf("http://example.org/x"), "http://example.org:80");
  EXPECT_EQ(ServerConnections::ServerOf("https://example.org/x"), "https://example.org:443");
  // Case and a written-out default port make no difference; otherwise one server would get two
  // keys, and with them twice the allowed connections.
  EXPECT_EQ(ServerConnections::ServerOf("HTTP://Example.org:80/"), ServerConnections::ServerOf("http://example.org/"));
}

}  // namespace
