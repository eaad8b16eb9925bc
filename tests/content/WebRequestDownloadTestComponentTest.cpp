// The test component of the resumable download: one sub-game package into the
// writable data folder, its progress and its end in the log.
#include <algorithm>
#include <random>
#include <regex>

#include "content/ContentTypes.h"
#include "content/paths/Platform.h"
#include "content/downloads/WebRequestDownloadTest.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;

// Runs the component in a test engine against a local HTTP server and judges it by the data folder
// and the log. mServer exists only between SetUp and TearDown.
class WebRequestDownloadTestComponent : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    // The fixed seed gives the same 5000 bytes on every run, so a failure can be repeated.
    std::mt19937 random(4);
    for (int i = 0; i < 5000; ++i) mData.push_back(static_cast<char>(random()));
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "www");
  }
  void TearDown() override {
    // The server goes first, the reverse of SetUp, as it was built on the base fixture's mRoot.
    mServer.reset();
    TestEngine::TearDown();
  }
  // A component on the test server's content folder of p001, run until its routine ended.
  void Run() {
    auto* component = Engine::GameObject::Create("download test")->AddComponent<WebRequestDownloadTest>();
    component->url = mServer->Url("/game/p001/1/AssetBundle/");
    // A failed ASSERT returns from Run only; the calling test goes on, marked as failed.
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return LogContains("----Finished"); }));
  }
  // Gives lines.size() for an absent line, so a missing line sorts after every present one.
  static size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
  }

  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebRequestDownloadTestComponent, FetchesThePackageIntoTheDataFolderAndLogsEveryBlock) {
  EXPECT_EQ(WebRequestDownloadTest().url, "http://127.0.0.1:8080/game/p001/1/AssetBundle/");
  // Templates and scenes can name it.
  RegisterContentTypes();
  EXPECT_EQ(Engine::TypeRegistry::Find("WebRequestDownloadTest"), &WebRequestDownloadTest::StaticType());
  WriteFile(mRoot / "www/game/p001/1/AssetBundle/p001main", mData);
  Run();
  EXPECT_TRUE(ReadFile(fs::path(Platform::PERSISTENT_DATA_PATH()) / "p001main") == mData);
  std::vector<std::string> blocks;
  for (const std::string& line : LogOf(LogLevel::Info))
    if (line.rfind("---->", 0) == 0) blocks.push_back(line);
  ASSERT_GE(blocks.size(), 5u + 1);  // 5000 bytes in blocks of at most 1024, then the end
  const std::regex form(R"(---->(\d+)   [0-9.e+]+KB/S  [0-9.e+]+%)");
  long long bytes = 0;
  // The last line is left out of the sum: it reports the end and is checked on its own below.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(blocks[i], match, form)) << blocks[i];
    bytes += std::stoll(match[1]);
  }
  EXPECT_EQ(bytes, 5000);
  EXPECT_EQ(blocks.back(), "---->0   0KB/S  100%");
  // The end is logged as an error even on success, so this single entry means no failure was
  // logged.
  EXPECT_EQ(LogOf(LogLevel::Error), std::vector<std::string>{"----Finished"});
}

TEST_F(WebRequestDownloadTestComponent, AFailureLogsItsCodeThenFinished) {
  // No package was written under www, so the server has nothing to answer with.
  Run();
  const std::vector<std::string> errors = LogOf(LogLevel::Error);
  EXPECT_LT(IndexOf(errors, "NotFound"), IndexOf(errors, "----Finished"));
  // The check above also passes when only "----Finished" is missing; this one rules that out, so
  // together they prove both lines.
  EXPECT_LT(IndexOf(errors, "----Finished"), errors.size());
  EXPECT_FALSE(fs::exists(fs::path(Platform::PERSISTENT_DATA_PATH()) / "p001main"));
}

}  // namespace
