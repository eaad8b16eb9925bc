// The JSON requests and picture downloads over real HTTP against local servers.
#include "framework/net/CommonRequests.h"

#include <arpa/inet.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/net/Network.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/net/ImageDownloader.h"
#include "framework/net/NetWorkUtils.h"
#include "tests/support/RouteHttpServer.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestPictures.h"

namespace {

using Engine::LogLevel;
using nlohmann::json;

// A reply record read through its from_json mapping; missing members keep their start values.
struct Reply {
  // No answer in these tests contains -1 or "unset", so a check can tell a member that was read
  // from one that was left alone.
  int code = -1;
  std::string msg = "unset";
};
// The default variant of the macro fills absent keys from a default-built Reply: {"code": 7} gives
// code 7 and msg "unset". A key that is present with the wrong type still throws, which the "type
// must be number" case below relies on.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Reply, code, msg)

class CommonRequestsTest : public ArboTest::TestEngine {
 protected:
  // Routines need a component to run on. A bare MonoBehaviour is enough, since the tests only use
  // its StartCoroutine.
  void SetUp() override {
    TestEngine::SetUp();
    mHost = Engine::GameObject::Create("host")->AddComponent<Engine::MonoBehaviour>();
  }
  void TearDown() override {
    // The log is printed for failed tests only, and before the base class takes the engine down.
    if (HasFailure())
      for (const auto& line : mLog) std::cerr << "log: " << line.message << "\n";
    TestEngine::TearDown();
  }

  // Runs the routine on the host to its end.
  void Run(Engine::Routine routine) {
    // Steps frames until the handle reports the end, so a routine that hangs fails here. The
    // assertion leaves only this helper, not the calling test, which goes on with its own checks.
    Engine::RoutineHandle handle = mHost->StartCoroutine(std::move(routine));
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return !handle.IsRunning(); }));
  }
  bool Logged(LogLevel level, const std::string& text) const {
    // Matches part of a line, but only at the given level. The right text logged as a warning does
    // not satisfy a check for an error.
    for (const std::string& line : LogOf(level))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Fixes the reply type by hand, so a plain lambda converts to the std::function that RequestInfo
  // takes. The key and value name the signature header; an empty value means that no such header
  // is sent.
  template <class T>
  Engine::Routine Post(const std::string& url, const std::string& data, const std::string& key, const std::string& value,
                       std::function<void(const Engine::WebRequest&, T)> callback) {
    return CommonRequests::RequestInfo<T>(url, data, key, value, std::move(callback));
  }

  // GoogleTest builds a new fixture object for each test, so routes and recorded requests start
  // empty.
  ArboTest::RouteHttpServer mServer;
  // Set in SetUp and not owned here: the component belongs to the "host" object.
  Engine::MonoBehaviour* mHost = nullptr;
};

// ---------------------------------------------------------------- reachability

TEST_F(CommonRequestsTest, WithoutNetworkNoOperationSendsOrCallsBack) {
  // The route works, so a count of zero requests comes from the reachability check and not from a
  // missing answer.
  mServer.Answer("/info", 200, R"({"code": 1})");
  Engine::Network::SetInternetReachability(Engine::NetworkReachability::NotReachable);
  int calls = 0;
  // One entry for each way in: JSON GET, signed POST, blocking POST and picture download. All of
  // them share the one call counter.
  const std::vector<std::function<void()>> operations = {
      [&] { Run(CommonRequests::RequestInfo<Reply>(mServer.Url("/info"), [&](Reply) { ++calls; })); },
      [&] {
        Run(Post<Reply>(mServer.Url("/info"), "{}", "sign", "v", [&](const Engine::WebRequest&, Reply) { ++calls; }));
      },
      [&] { CommonRequests::SyncRequestInfo<Reply>(mServer.Url("/info"), "{}", [&](Reply) { ++calls; }); },
      [&] { Run(CommonRequests::RequestImage(mServer.Url("/info"), [&](auto, const std::string&) { ++calls; })); },
  };
  for (size_t i = 0; i < operations.size(); ++i) {
    // Without this, the error of an earlier operation would satisfy the check for the next one.
    ClearLog();
    operations[i]();
    EXPECT_TRUE(Logged(LogLevel::Error, "Internet not reachable!")) << "operation " << i;
  }
  EXPECT_EQ(calls, 0);
  // Asked of the server as well, because a silent callback alone would not prove that nothing was
  // sent.
  EXPECT_EQ(mServer.RequestCount(), 0u);
}

// ---------------------------------------------------------------- JSON GET

TEST_F(CommonRequestsTest, JsonGetParsesIntoTheRecordOrTheJsonValue) {
  // Reply has no member "extra", so the record drops it, while the json form of the same request
  // keeps it.
  mServer.Answer("/info", 200, R"({"code": 7, "extra": true})");
  std::optional<Reply> reply;
  Run(CommonRequests::RequestInfo<Reply>(mServer.Url("/info"), [&](Reply r) { reply = r; }));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 7);
  EXPECT_EQ(reply->msg, "unset");  // missing member: start value

  std::optional<json> value;
  Run(CommonRequests::RequestInfo<json>(mServer.Url("/info"), [&](json j) { value = j; }));
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["extra"], true);
  // No callback at all is allowed.
  Run(CommonRequests::RequestInfo<Reply>(mServer.Url("/info"), nullptr));
  // Covers all three requests above, so a null callback must not show up as a caught exception
  // either.
  EXPECT_TRUE(LogOf(LogLevel::Error).empty());
}

// Four ways to fail, in the order a reply is handled: bad status, empty body, text that is not
// JSON, and JSON that does not fit the record. Only the bad status is a warning, and its log line
// includes the answer's body, unlike the POST below, which logs a byte count.
TEST_F(CommonRequestsTest, JsonGetFailuresAreLoggedAndNeverCallBack) {
  const std::string url = mServer.Url("/info");
  struct Case {
    int status;
    const char* body;
    LogLevel level;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {500, "server broke", LogLevel::Warning,
       url + "  \n< 500  <- MOREGAME: HTTP/1.1 500 Internal Server Error server broke"},
      {200, "", LogLevel::Error, url + "  <- MOREGAME: response->"},
      {200, "{nope", LogLevel::Error, "parse error"},
      {200, R"({"code": "seven"})", LogLevel::Error, "type must be number"},
  };
  // The same path is given a new answer in each round, and the log is cleared so a round sees only
  // its own lines.
  for (const Case& c : cases) {
    ClearLog();
    mServer.Answer("/info", c.status, c.body);
    bool called = false;
    Run(CommonRequests::RequestInfo<Reply>(url, [&](Reply) { called = true; }));
    EXPECT_FALSE(called) << c.logged;
    EXPECT_TRUE(Logged(c.level, c.logged)) << c.logged;
  }
}

// Run also asserts that the routine finishes, so an exception from the callback must be caught
// inside it and not leave it hanging.
TEST_F(CommonRequestsTest, AThrowingGetCallbackIsLoggedAndTheRoutineEnds) {
  mServer.Answer("/info", 200, R"({"code": 1})");
  Run(CommonRequests::RequestInfo<Reply>(mServer.Url("/info"), [](Reply) { throw std::runtime_error("handler broke"); }));
  EXPECT_TRUE(Logged(LogLevel::Error, "handler broke"));
}

// ---------------------------------------------------------------- JSON POST

TEST_F(CommonRequestsTest, PostSendsTheBodyWithTheContentTypeAndTheSignatureOnlyWhenGiven) {
  mServer.Answer("/post", 200, R"({"code": 3, "msg": "ok"})");
  // The first round has no signature and the second has one; everything else about the request
  // must be the same.
  for (const std::string signature : {"", "abc123"}) {
    std::optional<Reply> reply;
    long status = 0;
    Run(Post<Reply>(mServer.Url("/post"), R"({"deviceId": "D-1"})", "sign", signature,
                    [&](const Engine::WebRequest& request, Reply r) {
                      status = request.responseCode();
                      reply = r;
                    }));
    ASSERT_TRUE(reply) << signature;
    EXPECT_EQ(reply->msg, "ok");
    EXPECT_EQ(status, 200);
    // Both rounds post to the same path, so the last recorded request is the one of this round.
    const auto seen = mServer.Requests("/post").back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, R"({"deviceId": "D-1"})");
    EXPECT_EQ(seen.Header("Content-Type"), "application/json;charset=utf-8");
    // Counts the header instead of reading it, because an empty "sign" header would be wrong too:
    // it has to be absent.
    EXPECT_EQ(seen.headers.count("sign"), signature.empty() ? 0u : 1u);
    if (!signature.empty()) {
      EXPECT_EQ(seen.Header("sign"), signature);
    }
  }
  // The reply as the JSON library's own value.
  std::optional<json> value;
  Run(Post<json>(mServer.Url("/post"), "{}", "sign", "", [&](const Engine::WebRequest&, json j) { value = j; }));
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["code"], 3);
}

TEST_F(CommonRequestsTest, PostFailuresAreLoggedWithoutTheirBodiesAndNeverCallBack) {
  // The same text is sent as the request and returned as the failed answer. It is 27 bytes long,
  // so the log is expected to say "(27 bytes, not logged)" in place of the text.
  const std::string secret = R"({"deviceId": "D-SECRET-42"})";
  mServer.Answer("/post", 500, secret);
  bool called = false;
  Run(Post<Reply>(mServer.Url("/post"), secret, "sign", "v", [&](const Engine::WebRequest&, Reply) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(Logged(LogLevel::Error, mServer.Url("/post") + "  \n< 500  <- MOREGAME: HTTP/1.1 500 Internal Server Error (" +
                                          Engine::Format::UInt(secret.size()) + " bytes, not logged)"));

  // An empty answer ends without a word.
  ClearLog();
  // The POST differs here from the GET and the blocking POST, which both log an error for an empty
  // answer.
  mServer.Answer("/post", 200, "");
  Run(Post<Reply>(mServer.Url("/post"), secret, "sign", "v", [&](const Engine::WebRequest&, Reply) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_TRUE(LogOf(LogLevel::Error).empty());
  EXPECT_TRUE(LogOf(LogLevel::Warning).empty());

  // A throwing callback is logged with the URL and the message; the answer stays out of the log.
  ClearLog();
  // The answer is valid JSON that fits the record, so the only thing that can throw is the
  // callback. The marker is in both the request and the answer, and the loop below looks for
  // either in the lines written since the last ClearLog.
  mServer.Answer("/post", 200, R"({"code": 1, "msg": "D-SECRET-42"})");
  Run(Post<Reply>(mServer.Url("/post"), secret, "sign", "v",
                  [](const Engine::WebRequest&, Reply) { throw std::runtime_error("callback broke"); }));
  EXPECT_TRUE(Logged(LogLevel::Error, mServer.Url("/post") + "\n-> callback broke\n"));
  for (const auto& line : mLog) EXPECT_EQ(line.message.find("D-SECRET-42"), std::string::npos) << line.message;
}

// A signature must not reach a host it was not meant for. The test walks through one hop on the
// own host, a hop to another server, two hops, and the other server again without a signature.
TEST_F(CommonRequestsTest, ASignedPostFollowsOneRedirectOnlyOnItsOwnHost) {
  ArboTest::RouteHttpServer other;
  other.Answer("/steal", 200, R"({"code": 666})");
  mServer.Answer("/final", 200, R"({"code": 2})");
  // The routes build on each other: /same reaches /final in one hop, /twice needs two by way of
  // /same, and /away leaves for the second server.
  mServer.RedirectTo("/same", "/final");
  mServer.RedirectTo("/away", other.Url("/steal"));
  mServer.RedirectTo("/twice", "/same");

  std::optional<Reply> reply;
  auto keep = [&](const Engine::WebRequest&, Reply r) { reply = r; };
  Run(Post<Reply>(mServer.Url("/same"), "{}", "sign", "S", keep));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 2);
  ASSERT_EQ(mServer.Requests("/final").size(), 1u);
  // The redirected request must arrive complete, with its signature and its body, and not as a
  // bare GET.
  EXPECT_EQ(mServer.Requests("/final")[0].Header("sign"), "S");
  EXPECT_EQ(mServer.Requests("/final")[0].body, "{}");

  // To another host: refused, nothing reaches it.
  reply.reset();
  Run(Post<Reply>(mServer.Url("/away"), "{}", "sign", "S", keep));
  EXPECT_FALSE(reply);
  EXPECT_EQ(other.RequestCount(), 0u);
  // A refusal leaves two lines: one names the target that was turned down, the other is the usual
  // failure line, with the 302 as the final status.
  EXPECT_TRUE(Logged(LogLevel::Error, "is not sent on to another host: " + other.Url("/steal")));
  EXPECT_TRUE(Logged(LogLevel::Error, mServer.Url("/away") + "  \n< 302"));

  // One redirect at most.
  reply.reset();
  Run(Post<Reply>(mServer.Url("/twice"), "{}", "sign", "S", keep));
  EXPECT_FALSE(reply);
  // Still the one request from the first post: the chain stops before its second hop, so /final is
  // not asked again.
  EXPECT_EQ(mServer.Requests("/final").size(), 1u);

  // An unsigned post keeps the plain limit of one redirect, to any host.
  Run(Post<Reply>(mServer.Url("/away"), "{}", "sign", "", keep));
  // This is the route that was refused above, so the signature alone makes the difference.
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 666);
}

// ---------------------------------------------------------------- blocking POST

TEST_F(CommonRequestsTest, TheBlockingPostIsDoneBeforeItReturns) {
  // Both texts carry the marker, so a leak from either side is found. The expected log line gives
  // their sizes instead, 20 bytes for the data and 32 for the answer.
  const std::string answer = R"({"code": 9, "msg": "D-SECRET-7"})", data = R"({"id": "D-SECRET-7"})";
  mServer.Answer("/sync", 200, answer);
  std::optional<Reply> reply;
  CommonRequests::SyncRequestInfo<Reply>(mServer.Url("/sync"), data, [&](Reply r) { reply = r; });
  // No frame is stepped between the call and this check, so the callback must have run inside the
  // call.
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 9);
  EXPECT_EQ(mServer.Requests("/sync").back().Header("Content-Type"), "application/json;charset=utf-8");
  // This form has no signature parameter, so the header must be missing altogether.
  EXPECT_EQ(mServer.Requests("/sync").back().headers.count("sign"), 0u);
  EXPECT_TRUE(Logged(LogLevel::Info, mServer.Url("/sync") + "  \n(" + Engine::Format::UInt(data.size()) +
                                         " bytes, not logged)\n->\n(" + Engine::Format::UInt(answer.size()) +
                                         " bytes, not logged)"));
  for (const auto& line : mLog) EXPECT_EQ(line.message.find("D-SECRET-7"), std::string::npos) << line.message;

  struct Case {
    int status;
    const char* body;
    std::string logged;
  };
  // All three failures are errors here, even the bad status that the GET logs as a warning.
  const std::vector<Case> cases = {
      {500, "no", mServer.Url("/sync") + "  \n< 500  <- MOREGAME: "},
      {200, "", mServer.Url("/sync") + "  <- MOREGAME: response->"},
      {200, "[1,", "parse error"},
  };
  for (const Case& c : cases) {
    ClearLog();
    mServer.Answer("/sync", c.status, c.body);
    bool called = false;
    CommonRequests::SyncRequestInfo<Reply>(mServer.Url("/sync"), "{}", [&](Reply) { called = true; });
    EXPECT_FALSE(called) << c.logged;
    EXPECT_TRUE(Logged(LogLevel::Error, c.logged)) << c.logged;
  }
}

// ---------------------------------------------------------------- pictures

TEST_F(CommonRequestsTest, OnlyPicturesWiderThan64PixelsReachTheCallback) {
  // Only the width decides: 64 by 200 is dropped although it is tall, and 65 by 10 is delivered
  // although it is flat.
  struct Case {
    const char* path;
    std::string bytes;
    bool delivered;
  };
  const std::vector<Case> cases = {
      {"/w64.png", ArboTest::Png(64, 200), false},
      {"/w65.png", ArboTest::Png(65, 10), true},
      {"/w65.jpg", ArboTest::Jpeg(65, 80), true},
      {"/w1.jpg", ArboTest::Jpeg(1, 100), false},
  };
  for (const Case& c : cases) {
    // The JPEG files are announced as image/png too and must still be decoded, so the content type
    // does not choose the decoder.
    mServer.Answer(c.path, 200, c.bytes, "image/png");
    std::shared_ptr<Engine::Texture2D> got;
    std::string gotUrl;
    Run(CommonRequests::RequestImage(mServer.Url(c.path), [&](std::shared_ptr<Engine::Texture2D> t, const std::string& u) {
      got = t;
      gotUrl = u;
    }));
    // The pointer stays null unless the callback ran, so one comparison covers delivered and
    // dropped pictures alike.
    EXPECT_EQ(got != nullptr, c.delivered) << c.path;
    if (got) {
      EXPECT_EQ(gotUrl, mServer.Url(c.path));
      EXPECT_EQ(got->width(), 65);
    }
  }
  // A picture that is too small is dropped quietly and does not count as a failure.
  EXPECT_TRUE(LogOf(LogLevel::Warning).empty());
}

// Three stages can fail: the URL is empty, the server answers 404 because the path has no route,
// or the download succeeds with bytes that are no picture. The counter runs through all three.
TEST_F(CommonRequestsTest, PictureFailuresNeverCallBack) {
  mServer.Answer("/text.png", 200, "this is no picture", "image/png");
  int calls = 0;
  auto count = [&](std::shared_ptr<Engine::Texture2D>, const std::string&) { ++calls; };
  Run(CommonRequests::RequestImage("", count));
  EXPECT_TRUE(Logged(LogLevel::Warning, "You are request a null/empty url of image!"));
  Run(CommonRequests::RequestImage(mServer.Url("/missing.png"), count));
  EXPECT_TRUE(Logged(LogLevel::Warning, mServer.Url("/missing.png") + "  \n< 404  <- MOREGAME: "));
  Run(CommonRequests::RequestImage(mServer.Url("/text.png"), count));
  EXPECT_TRUE(Logged(LogLevel::Warning, "Not a picture: " + mServer.Url("/text.png")));
  EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------- image downloader

class ImageDownloaderTest : public CommonRequestsTest {};

// Twelve requests are two more than the limit, so the test sees the count rise, stop at ten, and
// the last two start once places are free.
TEST_F(ImageDownloaderTest, StartsOneTransferAFrameAndNeverMoreThanTenAtOnce) {
  WriteFile(mRoot / "site/p.png", ArboTest::Png(80, 80));
  ArboTest::TestHttpServer pictures(mRoot / "site");
  // Holds the answers back while the twelve frames are stepped. If early transfers finished in
  // that time, the running count would fall below the expected value.
  pictures.Stall("/p.png", 1500);
  ImageDownloader* downloader = ImageDownloader::Instance();
  int delivered = 0, done = 0;
  // The general handler and the callback given with the URL both run for a picture, so done and
  // delivered each reach twelve.
  downloader->OnDone = [&](const Engine::WebRequest&, std::shared_ptr<Engine::Texture2D> t) {
    EXPECT_EQ(t->width(), 80);
    ++done;
  };
  for (int i = 0; i < 12; ++i) downloader->GetOne(pictures.Url("/p.png"), [&](std::shared_ptr<Engine::Texture2D>) { ++delivered; });
  // GetOne only queues; transfers start as frames pass.
  EXPECT_EQ(downloader->QueuedCount(), 12u);
  for (int frame = 1; frame <= 12; ++frame) {
    Step();
    // Frame 3 expects 3 running and frame 10 expects 10. Frames 11 and 12 stay at 10, which leaves
    // two in the queue.
    EXPECT_EQ(downloader->CurrentCount(), std::min(frame, ImageDownloader::MAX_REQUEST)) << "frame " << frame;
  }
  EXPECT_EQ(downloader->QueuedCount(), 2u);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return done == 12; }));
  EXPECT_EQ(delivered, 12);
  EXPECT_EQ(downloader->CurrentCount(), 0);
  // Twelve starts for one and the same URL: equal requests are not merged.
  EXPECT_EQ(LogCount("Start: " + pictures.Url("/p.png")), 12);
}

TEST_F(ImageDownloaderTest, FailedAndThrowingCallbacksStillFreeTheirPlaces) {
  mServer.Answer("/text.png", 200, "no picture here");
  ImageDownloader* downloader = ImageDownloader::Instance();
  std::vector<std::string> errors;
  // The error is recorded before the throw, so the waits below can count it although the handler
  // fails.
  downloader->OnError = [&](const Engine::WebRequest&, const std::string& error) {
    errors.push_back(error);
    throw std::runtime_error("error handler broke");
  };
  std::vector<std::string> urls;
  // Eleven missing pictures and one text make twelve, more than the limit of ten. If a failed
  // transfer kept its place, the last two would not start and the wait for twelve errors would run
  // out.
  for (int i = 0; i < 11; ++i) urls.push_back(mServer.Url("/missing" + Engine::Format::Int(i) + ".png"));
  urls.push_back(mServer.Url("/text.png"));
  int delivered = 0;
  downloader->GetAll(urls, {[&](std::shared_ptr<Engine::Texture2D>) { ++delivered; }});
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return errors.size() == 12; }));
  // Waited for separately, since the last error being reported does not yet show that its place is
  // free.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return downloader->CurrentCount() == 0; }));
  EXPECT_EQ(delivered, 0);
  // The twelve transfers run side by side, so their errors come in any order.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "Not a picture: " + mServer.Url("/text.png")), 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "HTTP/1.1 404 Not Found"), 11);
  EXPECT_TRUE(LogContains("error handler broke"));
}

// The callback list may be shorter than the URL list and may hold nulls. Here the second URL has a
// null callback and the third has none, yet both are downloaded and counted by OnDone.
TEST_F(ImageDownloaderTest, GetAllPairsUrlsWithTheCallbacksAtTheSamePosition) {
  mServer.Answer("/a.png", 200, ArboTest::Png(70, 70));
  mServer.Answer("/b.jpg", 200, ArboTest::Jpeg(90, 30));
  ImageDownloader* downloader = ImageDownloader::Instance();
  int done = 0;
  downloader->OnDone = [&](const Engine::WebRequest&, std::shared_ptr<Engine::Texture2D>) { ++done; };
  std::vector<int> widths;
  downloader->GetAll({mServer.Url("/a.png"), mServer.Url("/b.jpg"), mServer.Url("/a.png")},
                     {[&](std::shared_ptr<Engine::Texture2D> t) { widths.push_back(t->width()); }, nullptr});
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return done == 3; }));
  // Only the first URL has a callback to run. The third asks for the same picture again, and a
  // second 70 would mean that the callback was reused.
  EXPECT_EQ(widths, std::vector<int>{70});
}

// ---------------------------------------------------------------- helpers

TEST(CommonRequestsEscape, QueryValuesArePercentEncoded) {
  // Letters, digits and - . _ ~ stay as they are; other characters are written byte by byte in
  // upper-case hex. A space becomes %20 and not a plus, and the Chinese character becomes three
  // groups because it has three bytes in UTF-8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain-Text_1.2~", "plain-Text_1.2~"},
      {"a b&c=d#e", "a%20b%26c%3Dd%23e"},
      {"中", "%E4%B8%AD"},
      {"", ""},
      {"/?+%", "%2F%3F%2B%25"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CommonRequests::EscapeQueryValue(in), out) << in;
}

// The machine running the test may lack an address, so an empty text is accepted, and for IPv6 no
// value at all. What is returned must parse in the asked family, as inet_pton gives 1 only for a
// valid address of that family.
TEST(NetWorkUtilsTest, AnswersAnAddressOfTheAskedFamily) {
  std::optional<std::string> v4 = NetWorkUtils::GetIP(NetWorkUtils::ADDRESSFAM::IPv4);
  ASSERT_TRUE(v4);
  in_addr a{};
  if (!v4->empty()) {
    EXPECT_EQ(inet_pton(AF_INET, v4->c_str(), &a), 1) << *v4;
  }
  std::optional<std::string> v6 = NetWorkUtils::GetIP(NetWorkUtils::ADDRESSFAM::IPv6);
  in6_addr b{};
  if (v6 && !v6->empty()) {
    EXPECT_EQ(inet_pton(AF_INET6, v6->c_str(), &b), 1) << *v6;
  }
}

}  // namespace
