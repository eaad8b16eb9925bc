// URL reads of the file helpers and the web loader of the action queues, over
// real HTTP against a local server.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/net/WebRequest.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/core/CoroutineRunner.h"
#include "framework/helpers/QVUtils.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Serves the folder "site" under the test's root from a local server, so a test names a file there
// by its path, such as /a.txt.
class WebReadTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // With no test hook set, the reads go through real HTTP.
    QVUtils::WebFetchForTests = nullptr;
    WriteFile(mRoot / "site/a.txt", "served text");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "site");
  }
  void TearDown() override {
    // The server stops before the base fixture is torn down, while its folder and engine still
    // stand.
    mServer.reset();
    TestEngine::TearDown();
  }
  Engine::MonoBehaviour* Host() { return Engine::GameObject::Create("host")->AddComponent<Engine::MonoBehaviour>(); }
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebReadTest, BlockingAndRoutineUrlReadsUseTheEnginesWebRequest) {
  EXPECT_EQ(QVUtils::ReadFileAllText(mServer->Url("/a.txt")), "served text");
  // A failed read gives empty text, the same as an empty file would.
  EXPECT_EQ(QVUtils::ReadFileAllText(mServer->Url("/missing.txt")), "");

  // "unset" differs from the empty text of a failure, so the stepping below ends on either
  // outcome.
  std::string got = "unset";
  Host()->StartCoroutine(QVUtils::ReadFileAllText(mServer->Url("/a.txt"), [&](const std::string& t) { got = t; }));
  EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return got != "unset"; }));
  EXPECT_EQ(got, "served text");
}

TEST_F(WebReadTest, WebLoaderHandsOverTheFinishedRequestAlsoWhenItFailed) {
  // Shared ownership keeps the requests readable after their routines have ended.
  std::shared_ptr<Engine::WebRequest> ok, failed;
  Engine::MonoBehaviour* host = Host();
  host->StartCoroutine(CoroutineRunner::WWWLoader(mServer->Url("/a.txt"), [&](const auto& r) { ok = r; }));
  mServer->Fail("/broken.txt", 500);
  host->StartCoroutine(CoroutineRunner::WWWLoader(mServer->Url("/broken.txt"), [&](const auto& r) { failed = r; }));
  EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return ok && failed; }));
  // Stops here on a timeout, before the null pointers would be used.
  ASSERT_TRUE(ok && failed);
  EXPECT_EQ(ok->text(), "served text");
  EXPECT_EQ(ok->responseCode(), 200);
  EXPECT_EQ(failed->responseCode(), 500);
  // The callback runs for a failed request too, so a caller must look at the result.
  EXPECT_NE(failed->result(), Engine::WebRequestResult::Success);
}

}  // namespace
