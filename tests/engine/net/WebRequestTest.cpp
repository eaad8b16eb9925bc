/*
 * Runs web requests end to end against an HTTP server that the fixture starts, and checks the
 * state they show afterwards. A send puts the transfer on a background worker, and its outcome
 * becomes visible when a later frame hands it over, so the tests step the runtime until the
 * operation is done. The server serves a folder under the test root and can be told per path to
 * fail, stall, redirect or cut a body. These settings and the request counts carry over within a
 * test, so its steps depend on their order.
 */
#include "engine/net/WebRequest.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Format.h"
#include "engine/net/Network.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using Engine::AssetBundle;
using Engine::WebRequest;
using Result = Engine::WebRequestResult;

class WebRequestTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mWww = mRoot / "www";
    // The repeating alphabet makes a position recognisable: bytes 10 to 19 are "klmnopqrst", so a
    // body taken from the wrong offset does not compare equal.
    for (int i = 0; i < 1000; ++i) mData.push_back(static_cast<char>('a' + i % 26));
    WriteFile(mWww / "data.bin", mData);
    WriteFile(mWww / "hello.txt", "hello");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mWww);
  }
  void TearDown() override {
    // Reverse of SetUp: the server, whose folder lies under mRoot, goes before the base class
    // tears down.
    mServer.reset();
    TestEngine::TearDown();
  }
  // Sends the request and steps frames until it is done.
  std::shared_ptr<WebRequest> Fetch(std::shared_ptr<WebRequest> request) {
    auto op = request->SendWebRequest();
    // Sending from the main thread does not finish within the call, not even for an address that
    // is bound to fail; the outcome needs a frame.
    EXPECT_FALSE(request->isDone());
    EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
    return request;
  }
  std::shared_ptr<WebRequest> Fetch(const std::string& path) { return Fetch(WebRequest::Get(mServer->Url(path))); }
  bool WorkersDone() {
    // Steps frames while it waits, so outcomes that are ready may be handed over meanwhile. Tests
    // that must keep an outcome waiting sleep in a loop instead.
    return ArboTest::StepUntil(*mRuntime, [] { return Engine::BackgroundJobs::Get().pending() == 0; });
  }
  std::vector<uint8_t> Package(const std::string& name) {
    // The asset is later loaded as "Words", without its folder and extension.
    return ArboTest::PackageBytes(name, {{"Assets/Game/Words.txt", "words"}});
  }
  static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  fs::path mWww;
  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebRequestTest, AGetDeliversTheBodyHeadersAndFullProgress) {
  auto request = WebRequest::Get(mServer->Url("/data.bin"));
  auto op = request->SendWebRequest();
  EXPECT_EQ(op->webRequest(), request);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(request->result(), Result::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->text(), mData);
  EXPECT_EQ(request->downloadedBytes(), 1000u);
  EXPECT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_EQ(op->progress(), 1.0f);
  // Header names are looked up without regard to case, and a missing header answers an empty
  // string rather than an error.
  EXPECT_EQ(request->GetResponseHeader("content-length"), "1000");
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), "1000");
  EXPECT_NE(request->GetResponseHeader("Last-Modified"), "");
  EXPECT_EQ(request->GetResponseHeader("X-Missing"), "");
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);
}

TEST_F(WebRequestTest, TheOutcomeIsHandedOverAtTheStartOfAFrame) {
  auto request = WebRequest::Get(mServer->Url("/hello.txt"));
  auto op = request->SendWebRequest();
  bool inFrame = false, onMain = false;
  // Records where the callback ran and leaves the checks to the test body, after the frame.
  op->completed.Add([&](Engine::AsyncOperation*) {
    inFrame = mRuntime->IsInFrame();
    onMain = mRuntime->IsMainThread();
  });
  // The worker finishes between frames; nothing shows until the next frame.
  while (Engine::BackgroundJobs::Get().pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // No job is pending any more, so the transfer itself is over, yet the request still shows the
  // state of a running one. The loop above slept instead of stepping to keep it that way.
  EXPECT_FALSE(request->isDone());
  EXPECT_EQ(request->result(), Result::InProgress);
  Step();
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(inFrame);
  EXPECT_TRUE(onMain);
  EXPECT_EQ(request->text(), "hello");
  // Sending twice is refused and answers the same operation.
  EXPECT_EQ(request->SendWebRequest(), op);
  EXPECT_TRUE(LogContains("was already sent"));
  EXPECT_EQ(mServer->RequestCount("/hello.txt"), 1);
}

TEST_F(WebRequestTest, ErrorStatusesAreProtocolErrorsThatKeepTheBody) {
  // "/broken" needs no file, since the server answers it with the status set here; "/missing.txt"
  // gets its 404 because the folder has no such file.
  mServer->Fail("/broken", 500);
  struct Case {
    const char* path;
    long code;
    const char* error;
    const char* body;
  };
  const Case cases[] = {
      {"/missing.txt", 404, "HTTP/1.1 404 Not Found", "Not Found"},
      {"/broken", 500, "HTTP/1.1 500 Internal Server Error", "status 500"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto request = Fetch(c.path);
    EXPECT_EQ(request->result(), Result::ProtocolError);
    EXPECT_EQ(request->responseCode(), c.code);
    EXPECT_EQ(request->error(), c.error);
    EXPECT_EQ(request->text(), c.body);
  }
}

TEST_F(WebRequestTest, RedirectsAreFollowedUpToTheLimit) {
  // Reaching the file takes two redirects, "/a" to "/b" and "/b" to "/hello.txt". A limit of 2
  // therefore succeeds, 1 fails at the second redirect and 0 at the first.
  mServer->Redirect("/a", "/b");
  mServer->Redirect("/b", "/hello.txt");
  struct Case {
    int limit;
    Result result;
    const char* error;
  };
  const Case cases[] = {
      {2, Result::Success, ""},
      {1, Result::ConnectionError, "Redirect limit exceeded"},
      {0, Result::ConnectionError, "Redirect limit exceeded"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.limit);
    auto request = WebRequest::Get(mServer->Url("/a"));
    request->redirectLimit = c.limit;
    Fetch(request);
    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(request->error(), c.error);
    if (c.result == Result::Success) {
      EXPECT_EQ(request->text(), "hello");
    }
  }
  // Three requests started at "/a", but just the one with limit 2 got as far as the file.
  EXPECT_EQ(mServer->RequestCount("/hello.txt"), 1);

  // Content that carries code may be redirected only onto https.
  const int before = mServer->RequestCount("/b");
  auto secure = WebRequest::Get(mServer->Url("/a"));
  secure->httpsRedirectsOnly = true;
  Fetch(secure);
  EXPECT_EQ(secure->result(), Result::ConnectionError);
  EXPECT_EQ(mServer->RequestCount("/b"), before);  // the plain http redirect was not followed
}

TEST_F(WebRequestTest, HopsHeldToTheCodeRuleAreJudgedBeforeTheyConnect) {
  // The refused hops are addresses of this machine under names the rule does not take,
  // so a rule that let them through would show as a fetch, and nothing leaves the machine.
  const std::string port = Engine::Format::Int(mServer->port());
  struct Case {
    const char* to;
    bool followed;
  };
  const Case cases[] = {
      {"/hello.txt", true},
      {"http://localhost:{port}/hello.txt", true},
      {"http://0.0.0.0:{port}/hello.txt", false},
      {"http://127.0.0.2:{port}/hello.txt", false},
      {"http://127.0.0.1@0.0.0.0:{port}/hello.txt", false},
  };
  for (const Case& c : cases) {
    std::string to = c.to;
    // Replaces the six characters of "{port}"; a target without the mark stays as it is.
    if (size_t at = to.find("{port}"); at != std::string::npos) to.replace(at, 6, port);
    SCOPED_TRACE(to);
    // Takes the place of the target that the previous case set for "/a".
    mServer->Redirect("/a", to);
    const int before = mServer->RequestCount("/hello.txt");
    auto held = WebRequest::Get(mServer->Url("/a"));
    held->trustedHopsOnly = true;
    Fetch(held);
    // The count tells a hop that was refused before connecting from one that was fetched and then
    // rejected: the latter would add one too.
    EXPECT_EQ(mServer->RequestCount("/hello.txt"), before + (c.followed ? 1 : 0));
    if (c.followed) {
      EXPECT_EQ(held->result(), Result::Success);
      EXPECT_EQ(held->text(), "hello");
    } else {
      EXPECT_EQ(held->result(), Result::ConnectionError);
      // rfind with position 0 matches at the very start or not at all, so this compares the
      // beginning of the message and leaves the rest open.
      EXPECT_EQ(held->error().rfind("Redirect refused (plain http to ", 0), 0u) << held->error();
    }
  }
  // Without the rule the same hop is followed.
  mServer->Redirect("/a", "http://0.0.0.0:" + port + "/hello.txt");
  auto plain = WebRequest::Get(mServer->Url("/a"));
  Fetch(plain);
  EXPECT_EQ(plain->result(), Result::Success);
}

TEST_F(WebRequestTest, ATimeoutEndsAStalledTransfer) {
  // The stall has to outlast the time-out; with a shorter one the body would arrive whole and the
  // request would succeed.
  mServer->Stall("/data.bin", 4000);
  auto request = WebRequest::Get(mServer->Url("/data.bin"));
  request->timeout = 1;
  Fetch(request);
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestTest, AbortEndsATransferInFlight) {
  mServer->Stall("/data.bin", 10000);
  auto request = WebRequest::Get(mServer->Url("/data.bin"));
  auto op = request->SendWebRequest();
  // Waits until the server has counted the request, so that the abort meets a transfer under way
  // and not one that has yet to start.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return mServer->RequestCount("/data.bin") == 1; }));
  // The thread holds its own reference to the request, and join makes sure the abort has been made
  // before frames are stepped again.
  std::thread([request] { request->Abort(); }).join();  // any thread may abort
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_LT(request->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, TheServerMisbehavesAsToldPerPath) {
  // The server closes after 100 of the 1000 bytes. The request fails but still reports the 100
  // that came.
  mServer->CutAfter("/data.bin", 100);
  auto cut = Fetch("/data.bin");
  EXPECT_EQ(cut->result(), Result::ConnectionError);
  EXPECT_EQ(cut->error(), "The connection closed before the whole body arrived");
  EXPECT_EQ(cut->downloadedBytes(), 100u);

  mServer->Reset("/data.bin");
  // Declares 2000 bytes for a body of 1000, so the declared length is never reached and the
  // transfer fails.
  mServer->WrongLength("/data.bin", 2000);
  EXPECT_EQ(Fetch("/data.bin")->result(), Result::ConnectionError);
  mServer->WrongLength("/data.bin", 10);  // a short length passes: only a checksum tells
  auto shortened = Fetch("/data.bin");
  EXPECT_EQ(shortened->result(), Result::Success);
  EXPECT_EQ(shortened->text(), mData.substr(0, 10));

  mServer->Reset("/data.bin");
  mServer->Chunked("/data.bin");
  auto chunked = Fetch("/data.bin");
  EXPECT_EQ(chunked->result(), Result::Success);
  EXPECT_EQ(chunked->text(), mData);
  // A chunked answer declares no length to measure progress against, yet a finished download still
  // reports 1.
  EXPECT_EQ(chunked->GetResponseHeader("Content-Length"), "");
  EXPECT_EQ(chunked->downloadProgress(), 1.0f);

  mServer->Reset("/data.bin");
  auto range = WebRequest::Get(mServer->Url("/data.bin"));
  // Both ends of a byte range are included, so 10-19 asks for ten bytes, which is substr(10, 10)
  // below.
  range->SetRequestHeader("Range", "bytes=10-19");
  Fetch(range);
  EXPECT_EQ(range->result(), Result::Success);
  EXPECT_EQ(range->responseCode(), 206);
  EXPECT_EQ(range->GetResponseHeader("Content-Range"), "bytes 10-19/1000");
  EXPECT_EQ(range->text(), mData.substr(10, 10));

  auto cached = WebRequest::Get(mServer->Url("/data.bin"));
  // Hands the server its own date back: the file has not changed since, so the answer is 304
  // without a body.
  cached->SetRequestHeader("If-Modified-Since", range->GetResponseHeader("Last-Modified"));
  Fetch(cached);
  EXPECT_EQ(cached->responseCode(), 304);
  EXPECT_EQ(cached->text(), "");
  auto stale = WebRequest::Get(mServer->Url("/data.bin"));
  // This date lies before the file was written, so the whole file is sent again.
  stale->SetRequestHeader("If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT");
  EXPECT_EQ(Fetch(stale)->responseCode(), 200);

  auto posted = Fetch(WebRequest::Post(mServer->Url("/echo"), "a=1&b=2", "application/x-www-form-urlencoded"));
  EXPECT_EQ(posted->text(), "a=1&b=2");
  EXPECT_EQ(mServer->LastRequestHeader("/echo", "content-type"), "application/x-www-form-urlencoded");
  // One cut, two wrong lengths, one chunked, one range and two conditional requests make seven.
  // Reset lifts a path's settings but leaves its count.
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 7);
}

TEST_F(WebRequestTest, RequestHeadersAreSentAndLineBreaksRefused) {
  auto request = WebRequest::Get(mServer->Url("/hello.txt"));
  request->SetRequestHeader("X-Game", "tree");
  request->SetRequestHeader("x-game", "forest");  // replaces, whatever the case
  // Written out as it stands, this value would end its header line and start a second header, so
  // the whole header is refused. The next call has the line break in the name instead.
  request->SetRequestHeader("X-Bad", "a\r\nX-Injected: 1");
  request->SetRequestHeader("X-Bad\n", "a");
  EXPECT_EQ(LogCount("WebRequest: refused header"), 2);
  // The log shows the line break as a backslash and an "n", so the message stays on one line.
  EXPECT_EQ(LogCount("WebRequest: refused header \"X-Bad\\n\" for " + mServer->Url("/hello.txt")), 1);
  Fetch(request);
  EXPECT_EQ(mServer->LastRequestHeader("/hello.txt", "X-Game"), "forest");
  EXPECT_EQ(mServer->LastRequestHeader("/hello.txt", "X-Injected"), "");
  // The request has already gone out, so the header could no longer reach the server; the call is
  // logged.
  request->SetRequestHeader("X-Late", "1");
  EXPECT_TRUE(LogContains("set after the request"));
}

TEST_F(WebRequestTest, UnreachableAndUnsupportedAddressesAreConnectionErrors) {
  int closedPort;
  {
    // Borrows a free port from a short-lived server. Once the block ends nothing listens there,
    // and connecting to it fails.
    ArboTest::TestHttpServer gone(mWww);
    closedPort = gone.port();
  }
  struct Case {
    std::string url;
    const char* error;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + Engine::Format::Int(closedPort) + "/x", "Cannot connect to destination host"},
      {"ftp://127.0.0.1/x", "Unsupported protocol"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = Fetch(WebRequest::Get(c.url));
    EXPECT_EQ(request->result(), Result::ConnectionError);
    // No answer arrived, so there is no status to report.
    EXPECT_EQ(request->responseCode(), 0);
    EXPECT_EQ(request->error(), c.error);
  }
}

TEST_F(WebRequestTest, LocalFilesReadByUrlOrPath) {
  WriteFile(mWww / "with space.txt", "spaced");
  const std::string dir = mWww.string();
  struct Case {
    std::string url;
    const char* text;  // nullptr: cannot be read
  };
  // Percent escapes are decoded in a file URL, while a plain path is taken literally, with its
  // space. The host "localhost" means the same as an empty one.
  const Case cases[] = {
      {"file://" + dir + "/hello.txt", "hello"},
      {"file://localhost" + dir + "/hello.txt", "hello"},
      {"file://" + dir + "/with%20space.txt", "spaced"},
      {dir + "/with space.txt", "spaced"},
      {dir + "/data.bin", mData.c_str()},
      {dir + "/missing.txt", nullptr},
      {"file://" + dir, nullptr},  // a folder
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = Fetch(WebRequest::Get(c.url));
    if (c.text) {
      EXPECT_EQ(request->result(), Result::Success);
      // A local read reports 200 like a server would, so callers can check local and remote
      // content alike. A failed read has no status and leaves 0.
      EXPECT_EQ(request->responseCode(), 200);
      EXPECT_EQ(request->text(), c.text);
      EXPECT_EQ(request->downloadProgress(), 1.0f);
    } else {
      EXPECT_EQ(request->result(), Result::ConnectionError);
      EXPECT_EQ(request->responseCode(), 0);
      EXPECT_NE(request->error().find("Cannot open file"), std::string::npos);
    }
  }
}

TEST_F(WebRequestTest, APackageDownloadChecksItsCrcBeforeLoading) {
  auto bytes = Package("mainapp_words");
  WriteFile(mWww / "mainapp_words", Text(bytes));
  WriteFile(mWww / "notapackage", "plain text");
  const uint32_t crc = ArboTest::Crc32(bytes);

  // Flipping the lowest bit gives a checksum that is sure to differ from the right one.
  auto wrong = Fetch(WebRequest::GetAssetBundle(mServer->Url("/mainapp_words"), crc ^ 1));
  EXPECT_EQ(wrong->result(), Result::DataProcessingError);
  EXPECT_EQ(wrong->error().rfind("CRC Mismatch", 0), 0u);
  // The message has to carry both numbers, the one asked for and the one computed from the bytes.
  EXPECT_NE(wrong->error().find(Engine::Format::UInt(crc ^ 1)), std::string::npos);
  EXPECT_NE(wrong->error().find(Engine::Format::UInt(crc)), std::string::npos);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  auto notPackage = Fetch(WebRequest::GetAssetBundle(mServer->Url("/notapackage")));
  EXPECT_EQ(notPackage->result(), Result::DataProcessingError);
  EXPECT_NE(notPackage->error().find("is not a content package"), std::string::npos);

  auto right = Fetch(WebRequest::GetAssetBundle(mServer->Url("/mainapp_words"), crc));
  ASSERT_EQ(right->result(), Result::Success);
  // The handler belongs to the request, so this plain pointer holds as long as "right" does. The
  // cast gives null for another handler type, which the next line catches before it is used.
  auto* handler = dynamic_cast<Engine::DownloadHandlerAssetBundle*>(right->downloadHandler().get());
  ASSERT_TRUE(handler && handler->assetBundle());
  EXPECT_EQ(handler->assetBundle()->LoadAsset<Engine::TextAsset>("Words")->text(), "words");
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);

  // The same package again, without a check: refused while the first is loaded.
  auto again = Fetch(WebRequest::GetAssetBundle("file://" + (mWww / "mainapp_words").string(), 0));
  EXPECT_EQ(again->result(), Result::DataProcessingError);
  EXPECT_NE(again->error().find("another AssetBundle with the same files is already loaded"), std::string::npos);
  // Unloading the first bundle lifts the refusal, and the same file then loads.
  handler->assetBundle()->Unload(false);
  auto local = Fetch(WebRequest::GetAssetBundle("file://" + (mWww / "mainapp_words").string(), 0));
  EXPECT_EQ(local->result(), Result::Success);
}

TEST_F(WebRequestTest, FileDownloadsReplaceTheFileOnlyWhenComplete) {
  const fs::path target = mRoot / "downloads" / "data.bin";
  // Known old content shows whether a failed download touched the file.
  WriteFile(target, "old");
  auto toFile = [&](const std::string& path, bool append = false) {
    auto request = WebRequest::Get(mServer->Url(path));
    request->SetDownloadHandler(std::make_shared<Engine::DownloadHandlerFile>(target.string(), append));
    return request;
  };
  auto files = [&] {
    std::vector<std::string> names;
    // Lists the whole folder, so a partial file left beside the target would show up as a second
    // name.
    for (auto& e : fs::directory_iterator(target.parent_path())) names.push_back(e.path().filename().string());
    return names;
  };
  mServer->CutAfter("/data.bin", 100);
  EXPECT_EQ(Fetch(toFile("/data.bin"))->result(), Result::ConnectionError);
  EXPECT_EQ(Fetch(toFile("/missing.bin"))->result(), Result::ProtocolError);
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});

  mServer->Reset("/data.bin");
  EXPECT_EQ(Fetch(toFile("/data.bin"))->result(), Result::Success);
  EXPECT_EQ(ReadFile(target), mData);
  EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});

  // Resuming: a 206 answer is added to what is there.
  WriteFile(target, mData.substr(0, 400));
  // The file holds bytes 0 to 399 and the range asks for 400 to the end, so 400 and 600 bytes make
  // up the full 1000. Append mode keeps the first part.
  auto resume = toFile("/data.bin", true);
  resume->SetRequestHeader("Range", "bytes=400-");
  EXPECT_EQ(Fetch(resume)->responseCode(), 206);
  EXPECT_EQ(ReadFile(target), mData);
}

TEST_F(WebRequestTest, RequestsDestroyedInFlightLeaveNothingBehind) {
  WriteFile(mWww / "mainapp_words", Text(Package("mainapp_words")));
  // Keeps the transfer running while the block below gives up its references to the request and
  // the operation.
  mServer->Stall("/mainapp_words", 300);
  {
    auto request = WebRequest::GetAssetBundle(mServer->Url("/mainapp_words"));
    auto op = request->SendWebRequest();
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return mServer->RequestCount("/mainapp_words") == 1; }));
  }
  ASSERT_TRUE(WorkersDone());
  // Two more frames give a late hand-over the chance to run, so that a bundle it loaded would be
  // seen by the next check.
  Step(2);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());  // nobody would ever unload it
  // Destroyed after the worker finished, before the hand-over: still nothing loaded.
  mServer->Reset("/mainapp_words");
  {
    auto request = WebRequest::GetAssetBundle(mServer->Url("/mainapp_words"));
    // The loop below sleeps without stepping, so the outcome is still waiting for a frame when the
    // block ends.
    auto op = request->SendWebRequest();
    while (Engine::BackgroundJobs::Get().pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Step(2);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  // Both requests did reach the server, so the missing bundles are not due to downloads that never
  // began.
  EXPECT_EQ(mServer->RequestCount("/mainapp_words"), 2);

  // A request stalled at the end of the runtime: the teardown stops its worker.
  mServer->Stall("/data.bin", 20000);
  auto stalled = WebRequest::Get(mServer->Url("/data.bin"));
  auto op = stalled->SendWebRequest();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return mServer->RequestCount("/data.bin") == 1; }));
  // The test still holds the request, which outlives the runtime. With no frame left to hand the
  // outcome over, it stays unfinished.
  mRuntime.reset();
  EXPECT_FALSE(stalled->isDone());
}

TEST(NetworkTest, ReachabilityIsSettableAndStartsOnTheLocalNetwork) {
  using Engine::Network;
  using Engine::NetworkReachability;
  EXPECT_EQ(Network::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  Network::SetInternetReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(Network::internetReachability(), NetworkReachability::NotReachable);
  // The value is shared by the whole process, so the starting one is put back for the tests that
  // follow.
  Network::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
}

}  // namespace
