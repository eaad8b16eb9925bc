/*
 * Runs the asynchronous MD5 and LZMA calls inside a test engine and checks how their outcome comes
 * back. A call returns at once and leaves a named game object in the scene; a component on it
 * delivers the worker's outcome through the callback during a later frame. The tests therefore
 * step frames until a Finished record shows that the callback ran, then compare its text and flag
 * with the synchronous functions or the expected key. They also cover overlapping jobs, failing
 * jobs and pollers destroyed early, and one test uses the worker class directly with work that
 * throws.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "framework/files/CryptUtils.h"
#include "framework/files/CryptUtilsJobs.h"
#include "tests/framework/ExternalTools.h"
#include "tests/support/TestEngine.h"

using namespace ArboTest;
namespace fs = std::filesystem;

namespace {

// Records what a callback received. The handler captures this, so the object must stay at the same
// address and outlive the job that holds the handler.
struct Finished {
  int calls = 0;
  std::string result;
  bool succeeded = false;
  CryptUtils::OnFinishedDelegate Handler() {
    return [this](const std::string& r, bool ok) {
      ++calls;
      result = r;
      succeeded = ok;
    };
  }
};

class CryptUtilsJobsTest : public TestEngine {
 protected:
  // Steps frames until the test holds; the workers run in real time.
  bool StepUntil(const std::function<bool()>& done) {
    // The frame comes before the check because callbacks run inside frames. With at least 1 ms of
    // sleep after a failed check, 60000 rounds give a worker a minute or more before the test
    // gives up.
    for (int i = 0; i < 60000; ++i) {
      Step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  fs::path Put(const std::string& name, const std::string& content) {
    auto path = mRoot / name;
    WriteFile(path, content);
    return path;
  }
};

}  // namespace

TEST_F(CryptUtilsJobsTest, Md5JobHandsItsDigestBackOnTheMainThread) {
  const std::string data = "digest me";
  Finished f;
  std::thread::id callbackThread;
  CryptUtils::Md5Asyn({data.begin(), data.end()}, [&](const std::string& r, bool ok) {
    f.Handler()(r, ok);
    callbackThread = std::this_thread::get_id();
  });
  Engine::GameObject* job = Engine::GameObject::Find("__MD5Thread__");
  ASSERT_NE(job, nullptr);
  EXPECT_NE(job->GetComponent<CryptUtils::MD5Thread>(), nullptr);
  EXPECT_EQ(f.calls, 0);  // never inside the call
  ASSERT_TRUE(StepUntil([&] { return f.calls > 0; }));
  EXPECT_EQ(callbackThread, std::this_thread::get_id());
  EXPECT_EQ(f.result, CryptUtils::Md5(data));
  EXPECT_TRUE(f.succeeded);
  EXPECT_EQ(CryptUtils::lastMd5Value, f.result);
  // Further frames would show a second callback, and give the job's object time to leave the scene
  // before the lookup below.
  Step(3);
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(Engine::GameObject::Find("__MD5Thread__"), nullptr);
}

TEST_F(CryptUtilsJobsTest, OverlappingMd5JobsEachGetTheirOwnDigest) {
  // The 8 MiB input starts first, so the short ones behind it can finish earlier. Jobs that shared
  // a result would then show up as swapped digests.
  std::vector<std::string> inputs = {RandomBytes(8 << 20, 1), "small", "", WordText(100000, 2)};
  // Sized before the handlers are made: each handler points at its element, and growing the vector
  // later would move the elements away.
  std::vector<Finished> results(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    CryptUtils::Md5Asyn({inputs[i].begin(), inputs[i].end()}, results[i].Handler());
  auto path = Put("file.bin", WordText(1 << 20, 3));
  Finished fromFile;
  CryptUtils::Md5FromFileAsyn(path.string(), fromFile.Handler());
  ASSERT_TRUE(StepUntil([&] {
    return fromFile.calls && std::all_of(results.begin(), results.end(), [](auto& r) { return r.calls > 0; });
  }));
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(results[i].calls, 1);
    EXPECT_EQ(results[i].result, CryptUtils::Md5(inputs[i])) << i;
  }
  EXPECT_EQ(fromFile.result, CryptUtils::Md5FromFile(path.string()));
}

TEST_F(CryptUtilsJobsTest, AFailedMd5JobReportsFailureNotAnOlderDigest) {
  Finished first, failed;
  CryptUtils::Md5Asyn({'o', 'k'}, first.Handler());
  ASSERT_TRUE(StepUntil([&] { return first.calls > 0; }));
  // Copied now, because the check after the failed job needs the value as it stood before that
  // job.
  const std::string older = CryptUtils::lastMd5Value;
  ASSERT_EQ(older, CryptUtils::Md5(std::string("ok")));

  auto missing = (mRoot / "missing.bin").string();
  CryptUtils::Md5FromFileAsyn(missing, failed.Handler());
  ASSERT_TRUE(StepUntil([&] { return failed.calls > 0; }));
  EXPECT_FALSE(failed.succeeded);
  EXPECT_EQ(failed.result, "");
  EXPECT_EQ(CryptUtils::lastMd5Value, older);
  EXPECT_TRUE(LogContains("CryptUtils.Md5FromFileAsyn: cannot open " + missing));
}

TEST_F(CryptUtilsJobsTest, LzmaJobsHandBackTheKey) {
  const std::string input = WordText(500000, 4);
  auto in = Put("in.bin", input);
  auto packed = mRoot / "in.lzma", out = mRoot / "out.bin";
  Finished compressed, decompressed;
  CryptUtils::CompressFileLZMAAsyn(in.string(), packed.string(), "pack-key", compressed.Handler());
  Engine::GameObject* job = Engine::GameObject::Find("__LZMAThread__");
  ASSERT_NE(job, nullptr);
  auto* poller = job->GetComponent<CryptUtils::LZMAThread>();
  ASSERT_NE(poller, nullptr);
  // The third argument travels in mName and comes back as the callback's text, so a caller can
  // tell which job ended without looking at the paths.
  EXPECT_EQ(poller->mName, "pack-key");
  EXPECT_EQ(poller->mFilePaths, (std::vector<std::string>{in.string(), packed.string()}));
  ASSERT_TRUE(StepUntil([&] { return compressed.calls > 0; }));
  EXPECT_EQ(compressed.result, "pack-key");
  EXPECT_TRUE(compressed.succeeded);

  CryptUtils::DecompressFileLZMAAsyn(packed.string(), out.string(), "unpack-key", decompressed.Handler());
  ASSERT_TRUE(StepUntil([&] { return decompressed.calls > 0; }));
  EXPECT_EQ(decompressed.result, "unpack-key");
  EXPECT_TRUE(decompressed.succeeded);
  // The key alone says nothing about the data, so the round trip is checked against the original
  // content.
  EXPECT_EQ(ReadFile(out), input);
  Step();
  EXPECT_EQ(Engine::GameObject::Find("__LZMAThread__"), nullptr);
}

TEST_F(CryptUtilsJobsTest, AFailedLzmaJobReportsFailureAndLeavesNoOutput) {
  const std::string input = WordText(300000, 5);
  auto in = Put("in.bin", input);
  auto packed = mRoot / "in.lzma";
  ASSERT_TRUE(CryptUtils::CompressFileLZMA(in.string(), packed.string()));
  std::string file = ReadFile(packed);
  // Half the file still holds the whole 13-byte header, so the decoder starts normally and fails
  // in the middle of the stream, after it may have produced output.
  auto cut = Put("cut.lzma", file.substr(0, file.size() / 2));
  auto out = mRoot / "out.bin";
  Finished f;
  CryptUtils::DecompressFileLZMAAsyn(cut.string(), out.string(), "the-key", f.Handler());
  ASSERT_TRUE(StepUntil([&] { return f.calls > 0; }));
  EXPECT_EQ(f.result, "the-key");
  EXPECT_FALSE(f.succeeded);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(LogContains("CryptUtils.DecompressFileLZMAAsyn: " + cut.string() + ": the stream is cut short"));
  // The whole path is searched, so the test folder's own path must not contain ".tmp" either.
  for (auto& e : fs::directory_iterator(mRoot)) EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);
}

TEST_F(CryptUtilsJobsTest, AJobWhosePollerIsDestroyedStillFinishesWithoutCallback) {
  const std::string input = WordText(4 << 20, 6);
  auto in = Put("in.bin", input);
  struct Case {
    const char* name;
    std::function<void()> removePollers;
  } cases[] = {
      {"destroyed before its first frame",
       [] {
         Engine::Destroy(Engine::GameObject::Find("__LZMAThread__"));
         Engine::Destroy(Engine::GameObject::Find("__MD5Thread__"));
       }},
      {"taken by a scene load",
       [] {
         // The source accepts whatever name is asked for and its builder adds no objects, so
         // loading "Next" replaces the scene that holds the pollers with an empty one.
         Engine::SceneManager::AddSceneSource([](const std::string&) -> Engine::SceneBuilder {
           return [](Engine::Scene&) { return true; };
         });
         Engine::SceneManager::LoadScene("Next");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The names differ by case (packed0.lzma, packed1.lzma). With a shared name, the wait for the
    // file would be met at once by the output of the case before.
    auto packed = mRoot / ("packed" + Engine::Format::Int(n++) + ".lzma");
    Finished f;
    CryptUtils::CompressFileLZMAAsyn(in.string(), packed.string(), "k", f.Handler());
    Finished digest;
    CryptUtils::Md5Asyn({input.begin(), input.end()}, digest.Handler());
    c.removePollers();
    Step(2);
    EXPECT_EQ(Engine::GameObject::Find("__LZMAThread__"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("__MD5Thread__"), nullptr);
    // The worker finishes its file alone; the output only appears complete.
    ASSERT_TRUE(StepUntil([&] { return fs::exists(packed); }));
    auto out = mRoot / "check.bin";
    ASSERT_TRUE(CryptUtils::DecompressFileLZMA(packed.string(), out.string()));
    EXPECT_EQ(ReadFile(out), input);
    // The compression is done by now, so a callback that had survived its poller would get these
    // frames to run in.
    Step(5);
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(digest.calls, 0);
  }
}

TEST_F(CryptUtilsJobsTest, AWorkerWhoseWorkThrowsEndsAsAFailure) {
  CryptWorker worker;
  // An exception that left a thread's function would end the process through std::terminate. The
  // worker has to catch it and keep its message as the error.
  worker.Start([](CryptWorker::Outcome&) { throw std::runtime_error("disk went away"); });
  // No poller is involved here; stepping merely serves as a wait with a time limit. The outcome is
  // taken once the thread is no longer alive.
  ASSERT_TRUE(StepUntil([&] { return !worker.IsAlive(); }));
  const auto outcome = worker.TakeOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->succeeded);
  EXPECT_EQ(outcome->error, "disk went away");
}
