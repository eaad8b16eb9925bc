// A download killed again and again (SIGKILL: no clean stop, no trailer) over a slow
// link: each run goes on from what the runs before it wrote, until the file is whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "engine/core/Format.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kSize = 256 * 1024;
constexpr size_t kBytesPerSecond = 80 * 1024;  // about three seconds for the whole file

class WebRequestDownloadKillTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    std::mt19937 random(3);
    for (size_t i = 0; i < kSize; ++i) mData.push_back(static_cast<char>(random()));
    WriteFile(mRoot / "www/big.bin", mData);
    fs::create_directories(mRoot / "dl");
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "www");
    mServer->SlowLink("/big.bin", kBytesPerSecond);
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }

  // A new process with an engine of its own (tests/helpers/DownloadChild.cpp): a forked
  // copy of this one could inherit a lock that one of the server's threads held.
  pid_t StartChild() const {
    const std::string program = (fs::canonical("/proc/self/exe").parent_path() / "arbo_download_child").string();
    const std::string url = mServer->Url("/"), folder = (mRoot / "dl").string(), name = "big.bin";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                    const_cast<char*>(folder.c_str()), const_cast<char*>(name.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
      execv(argv[0], argv);
      _exit(127);
    }
    return child;
  }

  bool Whole() const {
    std::error_code ec;
    return fs::exists(mRoot / "dl/big.bin", ec) && ReadFile(mRoot / "dl/big.bin") == mData;
  }

  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebRequestDownloadKillTest, AKillLoopOnASlowLinkFinishesTheFile) {
  std::mt19937 random(8);
  const auto begin = Clock::now();
  int runs = 0;
  while (!Whole()) {
    ASSERT_LT(runs, 16);
    ASSERT_LT(Clock::now() - begin, std::chrono::seconds(18));
    // The first run lives past the moment it records itself; later ones find a record.
    const int lifeMs = runs == 0 ? 1600 : std::uniform_int_distribution<int>(300, 1200)(random);
    const pid_t child = StartChild();
    ASSERT_GT(child, 0);
    ++runs;
    int status = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(lifeMs);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    } else {
      ASSERT_EQ(done, child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
  EXPECT_GE(runs, 3);
  EXPECT_FALSE(fs::exists(mRoot / "dl/big.bin.download"));
  EXPECT_FALSE(fs::exists(mRoot / "dl/big.bin.download.meta"));
  // Every request after the first went on from at least where the one before it began.
  const std::vector<std::string> ranges = mServer->RequestHeaders("/big.bin", "Range");
  ASSERT_GE(ranges.size(), 2u);
  EXPECT_EQ(ranges.front(), "");
  long long last = 0;
  for (size_t i = 1; i < ranges.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ranges[i].rfind("bytes=", 0), 0u) << ranges[i];
    long long from = 0;
    ASSERT_TRUE(Engine::Format::TryParseInt(ranges[i].substr(6, ranges[i].size() - 7), from));
    EXPECT_GT(from, 0);
    EXPECT_GE(from, last);
    last = from;
  }
  // Sent twice at most what came before the first run recorded itself.
  EXPECT_LT(mServer->BytesSent("/big.bin"), kSize + kBytesPerSecond * 2);
}

}  // namespace
