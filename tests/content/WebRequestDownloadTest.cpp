#include "content/WebRequestDownload.h"
#include "engine/net/HttpDate.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/assets/BackgroundJobs.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/routine/MonoBehaviour.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using Code = ErrorCodeEnum;

class Host : public Engine::MonoBehaviour {
  ARBO_TYPE(Host, Engine::MonoBehaviour)
};

constexpr int kSize = 100000;
constexpr const char* kEarliest = "Mon, 01 Jan 0001 00:00:00 GMT";

// What the callbacks saw; they come on worker threads.
struct Calls {
  struct Update {
    int64_t bytes;
    float speed;
    float progress;
  };
  std::mutex mutex;
  std::vector<Update> updates;
  std::vector<Code> errors;  // errorCode at each error callback
  std::vector<std::string> order;  // "update" / "error"
  std::atomic<bool> mainThread{false};

  WebRequestDownload::DownloadUpdateCallback Notify() {
    return [this](WebRequestDownload*, int64_t bytes, float speed, float progress) {
      std::lock_guard<std::mutex> lock(mutex);
      updates.push_back({bytes, speed, progress});
      order.push_back("update");
    };
  }
  WebRequestDownload::DownloadErrorCallback Error() {
    return [this](WebRequestDownload* d) {
      std::lock_guard<std::mutex> lock(mutex);
      errors.push_back(d->errorCode.load());
      order.push_back("error");
    };
  }
  int64_t Bytes() {
    std::lock_guard<std::mutex> lock(mutex);
    int64_t sum = 0;
    for (auto& u : updates) sum += u.bytes;
    return sum;
  }
  size_t UpdateCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return updates.size();
  }
};

// Byte strings compared without printing them.
testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  size_t at = static_cast<size_t>(std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
  return testing::AssertionFailure() << got.size() << " bytes where " << want.size() << " were expected, first difference at "
                                     << at;
}

class WebRequestDownloadTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mWww = mRoot / "www";
    mDir = mRoot / "dl";
    fs::create_directories(mDir);
    std::mt19937 random(7);
    for (int i = 0; i < kSize; ++i) mData.push_back(static_cast<char>(random()));
    WriteFile(mWww / "data.bin", mData);
    mServer = std::make_unique<ArboTest::TestHttpServer>(mWww);
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }

  std::string Base() const { return mServer->Url("/"); }
  fs::path Final(const std::string& name = "data.bin") const { return mDir / name; }
  fs::path Partial(const std::string& name = "data.bin") const { return mDir / (name + ".download"); }

  // Starts and steps frames until done and the closing callbacks returned.
  void Run(WebRequestDownload& d, Calls& calls, const std::string& name = "data.bin", int64_t speedLimit = 0) {
    d.Start(mDir.string(), name, 0, calls.Notify(), calls.Error(), speedLimit);
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.isDone(); }));
    Settle(d);
  }
  // isDone turns true before the closing callbacks, which run under the lock.
  static void Settle(WebRequestDownload& d) { std::lock_guard<std::recursive_mutex> lock(d.lock_obj_->mutex); }
  Code Run(const std::string& name = "data.bin") {
    Calls calls;
    WebRequestDownload d(Base());
    Run(d, calls, name);
    return d.errorCode.load();
  }
  // Every worker returned, so no late event can still come.
  void WorkersDone() {
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [] { return Engine::BackgroundJobs::Get().pending() == 0; }));
  }

  // A partial file as a cut transfer leaves it: the body so far, then the trailer.
  void WritePartial(size_t kept, int64_t ticks, const std::string& name = "data.bin") {
    WriteFile(Partial(name), mData.substr(0, kept) + Trailer(ticks));
  }
  static std::string Trailer(int64_t ticks) {
    std::string digits = Engine::Format::Int(ticks);
    return std::string(32 - digits.size(), '0') + digits;
  }
  // The trailer's ticks for a file's modification time on the server: local time.
  int64_t ServerTicks(const std::string& file = "data.bin") const {
    struct stat st {};
    stat((mWww / file).c_str(), &st);
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    return (static_cast<int64_t>(st.st_mtime) + local.tm_gmtoff) * 10000000 + 621355968000000000;
  }
  std::string ServerDate(const std::string& file = "data.bin") const {
    struct stat st {};
    stat((mWww / file).c_str(), &st);
    return Engine::HttpDate::Format(st.st_mtime);
  }
  // The server's copy changes: newer than any trailer written so far.
  void TouchServerFile(const std::string& file = "data.bin") {
    fs::last_write_time(mWww / file, fs::last_write_time(mWww / file) + std::chrono::hours(1));
  }

  fs::path mWww, mDir;
  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
};

TEST_F(WebRequestDownloadTest, AFirstDownloadWritesThePartialFileAndMovesItIntoPlace) {
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls, "sub/folder/data.bin");
  mServer->Reset("/sub/folder/data.bin");
  EXPECT_EQ(d.errorCode.load(), Code::NotFound);  // the server has no such folder

  fs::create_directories(mWww / "sub/folder");
  fs::copy_file(mWww / "data.bin", mWww / "sub/folder/data.bin");
  Calls second;
  Run(d, second, "sub/folder/data.bin");
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final("sub/folder/data.bin")), mData));
  EXPECT_FALSE(fs::exists(Partial("sub/folder/data.bin")));
  EXPECT_TRUE(LogContains("WebRequestDownload - OpenFile - create new file\n" + Partial("sub/folder/data.bin").string()));
  EXPECT_EQ(mServer->LastRequestHeader("/sub/folder/data.bin", "If-Modified-Since"), kEarliest);
  EXPECT_EQ(mServer->LastRequestHeader("/sub/folder/data.bin", "Range"), "");
  EXPECT_EQ(mServer->LastRequestHeader("/sub/folder/data.bin", "Accept-Encoding"), "identity");
  EXPECT_EQ(mServer->RequestCount("/sub/folder/data.bin"), 2);
  EXPECT_EQ(d.localName(), "sub/folder/data.bin");
  EXPECT_EQ(d.fullName(), Final("sub/folder/data.bin").string());
  EXPECT_EQ(d.length(), kSize);
  EXPECT_EQ(d.totalSize.load(), kSize);
  EXPECT_EQ(d.completedSize.load(), kSize);
  EXPECT_EQ(d.progress(), 1.0f);

  // Blocks, each with its count and a rising progress, then (0, 0, 1).
  EXPECT_EQ(second.Bytes(), kSize);
  ASSERT_GE(second.updates.size(), 2u);
  float last = 0;
  for (size_t i = 0; i + 1 < second.updates.size(); ++i) {
    EXPECT_GT(second.updates[i].bytes, 0);
    EXPECT_GE(second.updates[i].progress, last);
    EXPECT_GT(second.updates[i].speed, 0.0f);
    last = second.updates[i].progress;
  }
  EXPECT_EQ(last, 1.0f);
  auto end = second.updates.back();
  EXPECT_EQ(end.bytes, 0);
  EXPECT_EQ(end.speed, 0.0f);
  EXPECT_EQ(end.progress, 1.0f);
  EXPECT_TRUE(second.errors.empty());
  // A download keeps the app awake and running in the background.
  EXPECT_EQ(Engine::Screen::sleepTimeout(), Engine::Screen::NeverSleep);
  EXPECT_TRUE(Engine::Application::runInBackground());
}

TEST_F(WebRequestDownloadTest, ACutTransferKeepsItsBodyAndTrailerAndTheNextFetchesOnlyTheRest) {
  WriteFile(Final(), "old");
  mServer->CutAfter("/data.bin", 40000);
  {
    Calls calls;
    WebRequestDownload d(Base());
    Run(d, calls);
    EXPECT_EQ(d.errorCode.load(), Code::DownloadError);
    EXPECT_EQ(calls.errors, std::vector<Code>{Code::DownloadError});
    EXPECT_TRUE(d.isDone());
  }
  EXPECT_TRUE(Same(ReadFile(Final()), "old"));
  EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 40000) + Trailer(ServerTicks())));
  EXPECT_TRUE(LogContains("OnFailed: DownloadError"));
  EXPECT_TRUE(LogContains(Base() + "data.bin\n==>ERROR_CODE:DownloadError"));

  // A later run (a new object, as after a restart) asks whether the file changed, then for the rest.
  mServer->Reset("/data.bin");
  const uint64_t sentBefore = mServer->BytesSent("/data.bin");
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls);
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_TRUE(LogContains("WebRequestDownload - OpenFile - read old file\n" + Partial().string()));
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 3);  // the cut one, the 304, the range
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=40000-");
  EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, uint64_t{kSize - 40000});
  EXPECT_EQ(d.completedSize.load(), kSize - 40000);
  EXPECT_EQ(d.totalSize.load(), kSize);
  EXPECT_EQ(calls.Bytes(), kSize - 40000);
  ASSERT_FALSE(calls.updates.empty());
  EXPECT_GT(calls.updates.front().progress, 0.4f);
}

TEST_F(WebRequestDownloadTest, TheResumeRequestCarriesTheTrailersTime) {
  WritePartial(30000, ServerTicks());
  mServer->Fail("/data.bin", 500);  // see the first request only
  EXPECT_EQ(Run(), Code::NoResponse);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Modified-Since"), ServerDate());
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "");
  // A failure before any body keeps the partial file as it was.
  EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 30000) + Trailer(ServerTicks())));
}

TEST_F(WebRequestDownloadTest, AChangedOrUnreadablePartialFileStartsFromTheFirstByte) {
  struct Case {
    const char* label;
    std::string partial;
    bool changeServerFile;
  };
  const Case cases[] = {
      {"the server's file changed", mData.substr(0, 30000) + Trailer(ServerTicks()), true},
      {"32 bytes", Trailer(ServerTicks()), false},
      {"no trailer: killed mid-transfer", mData.substr(0, 30000), false},
      {"trailer beyond the largest tick count", mData.substr(0, 100) + std::string(32, '9'), false},
      {"trailer with a sign", mData.substr(0, 100) + "-" + Trailer(5).substr(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Final());
    WriteFile(Partial(), c.partial);
    if (c.changeServerFile) TouchServerFile();
    const uint64_t sentBefore = mServer->BytesSent("/data.bin");
    EXPECT_EQ(Run(), Code::None);
    EXPECT_TRUE(Same(ReadFile(Final()), mData));
    EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, uint64_t{kSize});
    EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "");
  }
}

TEST_F(WebRequestDownloadTest, StatusesEndInTheirCodesAndKeepThePartialFile) {
  struct Case {
    int status;  // 0: see bodyless
    bool partial;
    Code code;
    int requests;
    bool keepsPartial;
  };
  const Case cases[] = {
      {404, true, Code::NotFound, 1, true},
      {403, true, Code::Forbidden, 1, true},
      {500, true, Code::NoResponse, 1, true},
      {304, true, Code::Abort, 2, true},         // 304 to the Range request too
      {304, false, Code::NoResponse, 1, false},  // nothing kept to continue: no second ask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    fs::remove(Partial());
    if (c.partial) WritePartial(30000, ServerTicks());
    mServer->Fail("/data.bin", c.status);
    const int before = mServer->RequestCount("/data.bin");
    Calls calls;
    WebRequestDownload d(Base());
    Run(d, calls);
    EXPECT_EQ(d.errorCode.load(), c.code);
    EXPECT_EQ(calls.errors, std::vector<Code>{c.code});
    EXPECT_TRUE(calls.updates.empty());
    EXPECT_EQ(mServer->RequestCount("/data.bin") - before, c.requests);
    EXPECT_FALSE(fs::exists(Final()));
    if (c.keepsPartial) {
      EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 30000) + Trailer(ServerTicks())));
    } else {
      EXPECT_FALSE(fs::exists(Partial()));
    }
  }
}

TEST_F(WebRequestDownloadTest, ARangeTheServerCannotServeStartsTheNextAttemptOver) {
  // The whole body kept (its end was never confirmed): the rest begins past the end.
  WritePartial(kSize, ServerTicks());
  EXPECT_EQ(Run(), Code::NoResponse);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=" + Engine::Format::Int(kSize) + "-");
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_FALSE(fs::exists(Final()));
  EXPECT_EQ(Run(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
}

TEST_F(WebRequestDownloadTest, AWrongLengthNeverReplacesTheFinalFile) {
  WriteFile(Final(), "old");
  WritePartial(30000, ServerTicks());
  mServer->ShortRange("/data.bin", 1000);  // 206 with 1000 bytes of the 70000 asked
  Calls calls;
  WebRequestDownload d(Base());
  // A poller sees done only with the error already set.
  std::atomic<bool> sawDoneWithoutError{false};
  std::thread poller([&] {
    while (!d.isDone()) std::this_thread::yield();
    if (d.errorCode.load() == Code::None) sawDoneWithoutError = true;
  });
  Run(d, calls);
  poller.join();
  EXPECT_FALSE(sawDoneWithoutError.load());
  EXPECT_EQ(d.errorCode.load(), Code::UnmatchedLength);
  EXPECT_TRUE(Same(ReadFile(Final()), "old"));
  EXPECT_FALSE(fs::exists(Partial()));  // bytes that do not fit the file are dropped
  EXPECT_EQ(calls.errors, std::vector<Code>{Code::UnmatchedLength});
  ASSERT_GE(calls.order.size(), 2u);
  EXPECT_EQ(calls.order[calls.order.size() - 2], "error");  // then the closing update
  EXPECT_EQ(calls.order.back(), "update");
  EXPECT_EQ(calls.updates.back().progress, 1.0f);

  // A declared length longer than the body is a cut: the partial file stays for a resume.
  mServer->Reset("/data.bin");
  mServer->WrongLength("/data.bin", kSize + 500);
  EXPECT_EQ(Run(), Code::DownloadError);
  EXPECT_TRUE(Same(ReadFile(Final()), "old"));
  EXPECT_TRUE(Same(ReadFile(Partial()), mData + Trailer(ServerTicks())));
}

TEST_F(WebRequestDownloadTest, AChunkedBodyHasNoLengthToCheck) {
  mServer->Chunked("/data.bin");
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls);
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_EQ(d.totalSize.load(), -1);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_EQ(calls.updates.back().progress, 1.0f);
}

TEST_F(WebRequestDownloadTest, NoResponseOrAStalledBodyEndsInTimeOut) {
  struct Case {
    const char* label;
    bool delay;         // no headers at all
    size_t stallAt;     // or a body that stops here
    std::string partial;  // what the partial file holds afterwards
  };
  const Case cases[] = {
      {"no response", true, 0, mData.substr(0, 30000) + Trailer(ServerTicks())},
      {"body stalls", false, 50000, mData.substr(0, 50000) + Trailer(ServerTicks())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WritePartial(30000, ServerTicks());
    mServer->Reset("/data.bin");
    if (c.delay)
      mServer->Delay("/data.bin", 3000);
    else
      mServer->Stall("/data.bin", 3000, c.stallAt);
    WebRequestDownload d(Base());
    d.timeoutTime = 300;
    Calls calls;
    Run(d, calls);
    EXPECT_EQ(d.errorCode.load(), Code::TimeOut);
    EXPECT_EQ(calls.errors, std::vector<Code>{Code::TimeOut});
    EXPECT_TRUE(Same(ReadFile(Partial()), c.partial));
    EXPECT_FALSE(fs::exists(Final()));
  }
}

TEST_F(WebRequestDownloadTest, AbortAndCancelEndATransferAndKeepWhatArrived) {
  struct Case {
    const char* label;
    bool cancel;
    Code code;
  };
  for (const Case& c : {Case{"abort", false, Code::Abort}, Case{"cancel", true, Code::Cancel}}) {
    SCOPED_TRACE(c.label);
    fs::remove(Partial());
    mServer->Stall("/data.bin", 5000, 20000);
    Calls calls;
    WebRequestDownload d(Base());
    d.Start(mDir.string(), "data.bin", 0, calls.Notify(), calls.Error(), 0);
    ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.completedSize.load() == 20000; }));
    c.cancel ? d.Cancel() : d.Abort();
    // At once, on this thread.
    EXPECT_TRUE(d.isDone());
    EXPECT_EQ(d.errorCode.load(), c.code);
    EXPECT_EQ(calls.errors, std::vector<Code>{c.code});
    const size_t updates = calls.UpdateCount();
    WorkersDone();
    EXPECT_EQ(calls.UpdateCount(), updates);  // nothing comes after the end
    EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 20000) + Trailer(ServerTicks())));
  }

  // Cancel before the response ends the transfer when the response arrives.
  mServer->Reset("/data.bin");
  mServer->Delay("/data.bin", 300);
  Calls calls;
  WebRequestDownload d(Base());
  d.Start(mDir.string(), "data.bin", 0, calls.Notify(), calls.Error(), 0);
  d.Cancel();
  EXPECT_FALSE(d.isDone());
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.isDone(); }));
  Settle(d);
  EXPECT_EQ(d.errorCode.load(), Code::Cancel);
  EXPECT_TRUE(calls.updates.empty());
  EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 20000) + Trailer(ServerTicks())));

  // Nothing running: Cancel only marks it done; Abort does nothing.
  WebRequestDownload idle(Base());
  idle.Abort();
  EXPECT_FALSE(idle.isDone());
  idle.Cancel();
  EXPECT_TRUE(idle.isDone());
  EXPECT_EQ(idle.errorCode.load(), Code::None);
}

TEST_F(WebRequestDownloadTest, ARestartDropsTheLateEventsOfTheTransferItEnded) {
  WriteFile(mWww / "other.bin", mData.substr(0, 5000));
  mServer->Stall("/data.bin", 1000, 20000);
  Calls first, second;
  WebRequestDownload d(Base());
  d.Start(mDir.string(), "data.bin", 0, first.Notify(), first.Error(), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.completedSize.load() == 20000; }));
  d.Start(mDir.string(), "other.bin", 0, second.Notify(), second.Error(), 0);
  // The first ends with Abort, told to its own error callback.
  EXPECT_EQ(first.errors, std::vector<Code>{Code::Abort});
  const size_t firstUpdates = first.UpdateCount();
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.isDone(); }));
  Settle(d);
  WorkersDone();  // the first transfer's worker has given up too
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final("other.bin")), mData.substr(0, 5000)));
  EXPECT_EQ(second.Bytes(), 5000);
  EXPECT_TRUE(second.errors.empty());
  EXPECT_EQ(first.UpdateCount(), firstUpdates);
  EXPECT_EQ(first.Bytes(), 20000);
  EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 20000) + Trailer(ServerTicks())));
  EXPECT_FALSE(fs::exists(Final()));
}

TEST_F(WebRequestDownloadTest, ACallbackStartsTheNextFileOnTheSameObject) {
  // As the package queue does: from inside the end of one file, on the worker.
  WriteFile(mWww / "b.bin", "second file");
  std::atomic<int> started{0};
  std::atomic<bool> onWorker{false};
  WebRequestDownload d(Base());
  auto notify = [&](WebRequestDownload* self, int64_t, float, float) {
    if (self->isDone() && self->errorCode.load() == Code::None && self->localName() == "data.bin") {
      onWorker = !mRuntime->IsMainThread();
      ++started;
      self->Start(mDir.string(), "b.bin", 0, nullptr, nullptr, 0);
    }
  };
  d.Start(mDir.string(), "data.bin", 0, notify, nullptr, 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return started == 1 && d.isDone(); }));
  EXPECT_TRUE(onWorker.load());
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_TRUE(Same(ReadFile(Final("b.bin")), "second file"));
}

TEST_F(WebRequestDownloadTest, RefusedLocalNamesFailWithoutARequest) {
  for (const char* name : {"../outside.bin", "/etc/passwd", "a//b", "a\\b"}) {
    SCOPED_TRACE(name);
    ClearLog();
    Calls calls;
    WebRequestDownload d(Base());
    d.Start(mDir.string(), name, 0, calls.Notify(), calls.Error(), 0);
    EXPECT_TRUE(d.isDone());
    EXPECT_EQ(d.errorCode.load(), Code::DownloadError);
    EXPECT_EQ(calls.errors, std::vector<Code>{Code::DownloadError});
    EXPECT_EQ(d.fullName(), "");
    EXPECT_TRUE(LogContains("ContentPath.Join: refused name"));
  }
  EXPECT_FALSE(fs::exists(mRoot / "outside.bin"));
  EXPECT_FALSE(fs::exists(mRoot / "outside.bin.download"));
  EXPECT_EQ(mServer->RequestCount("/../outside.bin"), 0);
}

TEST_F(WebRequestDownloadTest, StartYieldWaitsAcrossFramesUntilDone) {
  auto* host = Engine::GameObject::Create("host")->AddComponent<Host>();
  WebRequestDownload d(Base());
  bool ended = false;
  host->StartCoroutine([](WebRequestDownload* download, std::string root, bool* done) -> Engine::Routine {
    Engine::Routine fetch = download->StartYield(root, "data.bin", 0, nullptr, nullptr, 0);
    co_await fetch;
    *done = true;
  }(&d, mDir.string(), &ended));
  EXPECT_FALSE(ended);
  EXPECT_FALSE(d.isDone());
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return ended; }));
  EXPECT_TRUE(d.isDone());
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
}

TEST_F(WebRequestDownloadTest, ResumesBeyondFourGibibytes) {
  // Sparse files: the server's file is 5 GiB of zeros and a tail of data.
  const uint64_t head = 5ull << 30;
  const std::string tail = mData.substr(0, 3000);
  {
    std::ofstream out(mWww / "big.bin", std::ios::binary);
    out.seekp(static_cast<std::streamoff>(head));
    out << tail;
  }
  const uint64_t kept = head + 1000;
  {
    std::ofstream out(Partial("big.bin"), std::ios::binary);
    out.seekp(static_cast<std::streamoff>(head));
    out << tail.substr(0, 1000) << Trailer(ServerTicks("big.bin"));
  }
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls, "big.bin");
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_EQ(mServer->LastRequestHeader("/big.bin", "Range"), "bytes=" + Engine::Format::UInt(kept) + "-");
  EXPECT_EQ(mServer->BytesSent("/big.bin"), 2000u);
  EXPECT_EQ(d.totalSize.load(), static_cast<int64_t>(head + 3000));
  ASSERT_EQ(fs::file_size(Final("big.bin")), head + 3000);
  std::ifstream in(Final("big.bin"), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(head));
  std::string got(3000, '\0');
  in.read(got.data(), 3000);
  EXPECT_TRUE(Same(got, tail));
}

TEST_F(WebRequestDownloadTest, CutsAtRandomPointsStillEndInTheIdenticalFile) {
  std::mt19937 random(42);
  WriteFile(Final(), "old");
  size_t kept = 0;
  int attempts = 0;
  for (;; ++attempts) {
    ASSERT_LT(attempts, 200);
    // Every fourth attempt may run through; the others are cut somewhere after what is kept.
    const bool cut = attempts % 4 != 3;
    mServer->Reset("/data.bin");
    if (cut) mServer->CutAfter("/data.bin", kept + 1 + random() % (kSize - kept - 1));
    const uint64_t sentBefore = mServer->BytesSent("/data.bin");
    Code code = Run();
    // Never a mismatching file under the final name: the old one or the whole new one.
    const std::string final = ReadFile(Final());
    ASSERT_TRUE(final == "old" || (final == mData && code == Code::None)) << attempts;
    if (code == Code::None) {
      EXPECT_FALSE(fs::exists(Partial()));
      EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, kSize - kept);  // only the rest
      break;
    }
    ASSERT_EQ(code, Code::DownloadError);
    const std::string partial = ReadFile(Partial());
    ASSERT_GT(partial.size(), 32u);
    const size_t body = partial.size() - 32;
    ASSERT_TRUE(Same(partial.substr(0, body), mData.substr(0, body)));
    ASSERT_TRUE(Same(partial.substr(body), Trailer(ServerTicks())));
    ASSERT_GE(body, kept);
    EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, body - kept);
    kept = body;
  }
  EXPECT_GT(attempts, 2);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
}

}  // namespace

const Engine::TypeInfo& Host::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Host>("WebRequestDownloadTestHost").Done();
  return t;
}
