#include "content/downloads/WebRequestDownload.h"
#include "engine/net/HttpDate.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/BackgroundJobs.h"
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
    // Retries wait a little only; the test of the waits sets its own.
    WebRequestDownload::retryDelayMilliseconds = 10;
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }

  std::string Base() const { return mServer->Url("/"); }
  fs::path Final(const std::string& name = "data.bin") const { return mDir / name; }
  fs::path Partial(const std::string& name = "data.bin") const { return mDir / (name + ".download"); }
  fs::path Record(const std::string& name = "data.bin") const { return mDir / (name + ".download.meta"); }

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

  // A partial file as a stopped transfer leaves it: the body so far, then the trailer,
  // and beside it the record of its URL and the server's validators.
  void WritePartial(size_t kept, int64_t ticks, const std::string& name = "data.bin") {
    WriteFile(Partial(name), mData.substr(0, kept) + Trailer(ticks));
    WriteRecord(name, kept, ticks);
  }
  // trailer -1: the record of a transfer that was running (killed); url "": the file's own.
  void WriteRecord(const std::string& name, size_t length, int64_t trailer, const std::string& url = "") {
    const nlohmann::json record = {{"url", url.empty() ? Base() + name : url},
                                   {"etag", mServer->ETag("/" + name)},
                                   {"lastModified", ServerDate(name)},
                                   {"length", length},
                                   {"trailer", trailer}};
    WriteFile(Record(name), record.dump());
  }
  nlohmann::json ReadRecord(const std::string& name = "data.bin") const {
    return nlohmann::json::parse(ReadFile(Record(name)), nullptr, false);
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
  EXPECT_FALSE(fs::exists(Record("sub/folder/data.bin")));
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
  // Each retry asked for the rest and was cut again at once.
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1 + WebRequestDownload::MAX_RETRIES);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=40000-");
  EXPECT_TRUE(Same(ReadFile(Final()), "old"));
  EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 40000) + Trailer(ServerTicks())));
  const nlohmann::json record = ReadRecord();
  EXPECT_EQ(record["url"], Base() + "data.bin");
  EXPECT_EQ(record["etag"], mServer->ETag("/data.bin"));
  EXPECT_EQ(record["lastModified"], ServerDate());
  EXPECT_EQ(record["length"], 40000);
  EXPECT_EQ(record["trailer"], ServerTicks());
  EXPECT_TRUE(LogContains("OnFailed: DownloadError"));
  EXPECT_TRUE(LogContains(Base() + "data.bin\n==>ERROR_CODE:DownloadError"));

  // A later run (a new object, as after a restart) asks for the rest of the same file only.
  mServer->Reset("/data.bin");
  const uint64_t sentBefore = mServer->BytesSent("/data.bin");
  const int requestsBefore = mServer->RequestCount("/data.bin");
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls);
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_FALSE(fs::exists(Record()));
  EXPECT_TRUE(LogContains("WebRequestDownload - OpenFile - read old file\n" + Partial().string()));
  EXPECT_EQ(mServer->RequestCount("/data.bin") - requestsBefore, 1);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=40000-");
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Range"), mServer->ETag("/data.bin"));
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Modified-Since"), "");
  EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, uint64_t{kSize - 40000});
  EXPECT_EQ(d.completedSize.load(), kSize - 40000);
  EXPECT_EQ(d.totalSize.load(), kSize);
  EXPECT_EQ(calls.Bytes(), kSize - 40000);
  ASSERT_FALSE(calls.updates.empty());
  EXPECT_GT(calls.updates.front().progress, 0.4f);
}

// The resume names the kept bytes' file by its strong ETag, else by its
// Last-Modified date exactly as the server wrote it.
TEST_F(WebRequestDownloadTest, TheResumeRequestCarriesTheValidatorOfTheKeptBytes) {
  for (bool etag : {true, false}) {
    SCOPED_TRACE(etag ? "ETag" : "Last-Modified only");
    mServer->Reset("/data.bin");
    if (!etag) mServer->NoETag("/data.bin");
    WritePartial(30000, ServerTicks());
    mServer->Fail("/data.bin", 500);  // see the requests only
    const int before = mServer->RequestCount("/data.bin");
    EXPECT_EQ(Run(), Code::NoResponse);
    EXPECT_EQ(mServer->RequestCount("/data.bin") - before, 1 + WebRequestDownload::MAX_RETRIES);
    for (const std::string& range : mServer->RequestHeaders("/data.bin", "Range")) EXPECT_EQ(range, "bytes=30000-");
    EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Range"), etag ? mServer->ETag("/data.bin") : ServerDate());
    EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Modified-Since"), "");
    // A failure before any body keeps the partial file and its record as they were.
    EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 30000) + Trailer(ServerTicks())));
    EXPECT_EQ(ReadRecord()["length"], 30000);
  }
}

TEST_F(WebRequestDownloadTest, AChangedOrUnreadablePartialFileStartsFromTheFirstByte) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    bool asksForTheRest;  // a Range goes out, and the server's whole answer replaces the kept bytes
  };
  const std::string body = mData.substr(0, 30000);
  const std::vector<Case> cases = {
      {"the server's file changed", [&] { WritePartial(30000, ServerTicks()); TouchServerFile(); }, true},
      {"no record: a partial file of an older version of the app",
       [&] { WriteFile(Partial(), body + Trailer(ServerTicks())); }, false},
      {"the record of another URL",
       [&] {
         WritePartial(30000, ServerTicks());
         WriteRecord("data.bin", 30000, ServerTicks(), mServer->Url("/game/p001/1/AssetBundle/data.bin"));
       },
       false},
      {"an unreadable record", [&] { WritePartial(30000, ServerTicks()); WriteFile(Record(), "{\"url\":"); }, false},
      {"a file shorter than its record",
       [&] { WritePartial(30000, ServerTicks()); WriteRecord("data.bin", 40000, ServerTicks()); }, false},
      {"32 bytes", [&] { WriteFile(Partial(), Trailer(ServerTicks())); WriteRecord("data.bin", 0, ServerTicks()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Final());
    c.arrange();
    const uint64_t sentBefore = mServer->BytesSent("/data.bin");
    EXPECT_EQ(Run(), Code::None);
    EXPECT_TRUE(Same(ReadFile(Final()), mData));
    EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, uint64_t{kSize});
    EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), c.asksForTheRest ? "bytes=30000-" : "");
    EXPECT_FALSE(fs::exists(Record()));
  }
}

// A kill leaves a partial file without its trailer, or with half of one: the record
// says which bytes are body, and only those are continued.
TEST_F(WebRequestDownloadTest, AKilledTransferResumesFromWhatItsRecordVouchesFor) {
  struct Case {
    const char* label;
    std::string partial;
    size_t recorded;
    int64_t trailer;
    size_t resumeAt;
  };
  const Case cases[] = {
      {"killed while running: every byte is body", mData.substr(0, 45000), 30000, -1, 45000},
      {"killed while writing the trailer", mData.substr(0, 30000) + Trailer(ServerTicks()).substr(0, 10), 30000,
       ServerTicks(), 30000},
      {"a trailer other than the recorded one", mData.substr(0, 30000) + Trailer(ServerTicks() + 1), 30000,
       ServerTicks(), 30000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Final());
    WriteFile(Partial(), c.partial);
    WriteRecord("data.bin", c.recorded, c.trailer);
    const uint64_t sentBefore = mServer->BytesSent("/data.bin");
    EXPECT_EQ(Run(), Code::None);
    EXPECT_TRUE(Same(ReadFile(Final()), mData));
    EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=" + Engine::Format::UInt(c.resumeAt) + "-");
    EXPECT_EQ(mServer->BytesSent("/data.bin") - sentBefore, kSize - c.resumeAt);
  }
}

TEST_F(WebRequestDownloadTest, StatusesEndInTheirCodesAndKeepThePartialFile) {
  struct Case {
    int status;
    bool partial;
    Code code;
    int requests;
    bool keepsPartial;
  };
  const Case cases[] = {
      {404, true, Code::NotFound, 1, true},  // a 4xx is not retried
      {403, true, Code::Forbidden, 1, true},
      {400, true, Code::NoResponse, 1, true},
      {500, true, Code::NoResponse, 1 + WebRequestDownload::MAX_RETRIES, true},
      {503, false, Code::NoResponse, 1 + WebRequestDownload::MAX_RETRIES, false},
      {304, true, Code::Abort, 1, true},         // a 304 to the Range request
      {304, false, Code::NoResponse, 1, false},  // nothing kept to continue: no second ask
      // Another 416 than one saying the kept bytes are the file: started over once, in the same run.
      {416, true, Code::NoResponse, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ClearLog();
    fs::remove(Partial());
    fs::remove(Record());
    if (c.partial) WritePartial(30000, ServerTicks());
    mServer->Fail("/data.bin", c.status);
    const int before = mServer->RequestCount("/data.bin");
    Calls calls;
    WebRequestDownload d(Base());
    Run(d, calls);
    EXPECT_EQ(d.errorCode.load(), c.code);
    EXPECT_EQ(d.httpStatus.load(), c.status);
    EXPECT_EQ(calls.errors, std::vector<Code>{c.code});
    EXPECT_TRUE(calls.updates.empty());
    EXPECT_EQ(mServer->RequestCount("/data.bin") - before, c.requests);
    EXPECT_FALSE(fs::exists(Final()));
    // The log names the status, so that a 500, a 416 and a 304 read apart.
    const std::string text = ToString(c.code) + " (HTTP " + Engine::Format::Int(c.status) + ")";
    EXPECT_EQ(d.ErrorText(), text);
    EXPECT_TRUE(LogContains("OnFailed: " + text));
    EXPECT_TRUE(LogContains(Base() + "data.bin\n==>ERROR_CODE:" + text));
    if (c.keepsPartial) {
      EXPECT_TRUE(Same(ReadFile(Partial()), mData.substr(0, 30000) + Trailer(ServerTicks())));
    } else {
      EXPECT_FALSE(fs::exists(Partial()));
      EXPECT_FALSE(fs::exists(Record()));
    }
  }
}

// A body whose end was never confirmed (a wrong declared length) is asked for past its
// end: the 416 that names the kept length as the whole is the file complete.
TEST_F(WebRequestDownloadTest, A416ThatNamesTheKeptLengthCompletesTheFile) {
  WritePartial(kSize, ServerTicks());
  Calls calls;
  WebRequestDownload d(Base());
  Run(d, calls);
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=" + Engine::Format::Int(kSize) + "-");
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_FALSE(fs::exists(Partial()));
  EXPECT_FALSE(fs::exists(Record()));
  EXPECT_EQ(d.totalSize.load(), kSize);
  EXPECT_EQ(calls.updates.back().progress, 1.0f);

  // Any other 416 starts the file over within the same run.
  fs::remove(Final());
  WritePartial(30000, ServerTicks());
  mServer->Fail("/data.bin", 416, 1);
  EXPECT_EQ(Run(), Code::None);
  EXPECT_EQ(mServer->RequestHeaders("/data.bin", "Range"), (std::vector<std::string>{"bytes=100000-", "bytes=30000-", ""}));
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_TRUE(LogContains("starts over from byte 0"));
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

  // A declared length longer than the body looks like a cut: the retry asks for the
  // rest, and the 416 that names the kept length as the whole completes the file in
  // the same run (the owner checks what it holds).
  mServer->Reset("/data.bin");
  mServer->WrongLength("/data.bin", kSize + 500);
  const int before = mServer->RequestCount("/data.bin");
  EXPECT_EQ(Run(), Code::None);
  EXPECT_EQ(mServer->RequestCount("/data.bin") - before, 2);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=" + Engine::Format::Int(kSize) + "-");
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_FALSE(fs::exists(Partial()));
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
    // Each attempt resumed from what had arrived.
    const std::vector<std::string> ranges = mServer->RequestHeaders("/data.bin", "Range");
    ASSERT_GE(ranges.size(), static_cast<size_t>(1 + WebRequestDownload::MAX_RETRIES));
    EXPECT_EQ(ranges.back(), "bytes=" + Engine::Format::UInt(c.partial.size() - 32) + "-");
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
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return started == 1 && d.isDone() && d.localName() == "b.bin"; }));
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
  WriteRecord("big.bin", kept, ServerTicks("big.bin"));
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

// The incident: a partial file of version 1 and version 2's file alike in name, size and
// date. The record ties the kept bytes to their full URL, so version 2 starts from byte 0.
TEST_F(WebRequestDownloadTest, APartialFileIsContinuedOnlyForItsOwnUrl) {
  std::string v2 = mData;
  std::reverse(v2.begin(), v2.end());
  for (int version : {1, 2}) {
    const fs::path file = mWww / "game/p001" / Engine::Format::Int(version) / "AssetBundle/main";
    WriteFile(file, version == 1 ? mData : v2);
    fs::last_write_time(file, fs::last_write_time(mWww / "data.bin"));
  }
  ASSERT_EQ(mServer->ETag("/game/p001/1/AssetBundle/main"), mServer->ETag("/game/p001/2/AssetBundle/main"));
  mServer->CutAfter("/game/p001/1/AssetBundle/main", 40000);
  {
    WebRequestDownload d(mServer->Url("/game/p001/1/AssetBundle/"));
    Calls calls;
    Run(d, calls, "main");
    EXPECT_EQ(d.errorCode.load(), Code::DownloadError);
  }
  ASSERT_EQ(fs::file_size(Partial("main")), 40000u + 32);
  WebRequestDownload d(mServer->Url("/game/p001/2/AssetBundle/"));
  Calls calls;
  Run(d, calls, "main");
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final("main")), v2));
  EXPECT_EQ(mServer->LastRequestHeader("/game/p001/2/AssetBundle/main", "Range"), "");
  EXPECT_TRUE(LogContains("WebRequestDownload - OpenFile - starts over, it holds " +
                          mServer->Url("/game/p001/1/AssetBundle/main")));
}

// A new file that is not newer to the second has the same Last-Modified: If-Modified-Since
// would call it unchanged. Its ETag differs, so the resume gets the whole new file.
TEST_F(WebRequestDownloadTest, AFileReplacedWithinTheSameSecondComesBackWhole) {
  const auto second = std::chrono::time_point_cast<std::chrono::seconds>(fs::last_write_time(mWww / "data.bin"));
  fs::last_write_time(mWww / "data.bin", second);
  const std::string date = ServerDate();
  mServer->CutAfter("/data.bin", 40000, 1 + WebRequestDownload::MAX_RETRIES);
  EXPECT_EQ(Run(), Code::DownloadError);
  std::string next = mData;
  std::reverse(next.begin(), next.end());
  WriteFile(mWww / "data.bin", next);
  fs::last_write_time(mWww / "data.bin", second + std::chrono::milliseconds(500));
  ASSERT_EQ(ServerDate(), date);
  EXPECT_EQ(Run(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), next));
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=40000-");  // asked for the rest, got all
}

// What a request carries never moves with the device's time zone: the first request's
// date is GMT and a resume names the server's own Last-Modified text, whatever zone the
// partial file was written in (its trailer is in local time, as its format says).
TEST_F(WebRequestDownloadTest, RequestDatesAreTheSameInEveryTimeZone) {
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  auto zone = [](const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  };
  zone("AAA+7");  // seven hours behind GMT
  mServer->NoETag("/data.bin");
  mServer->CutAfter("/data.bin", 40000);
  EXPECT_EQ(Run(), Code::DownloadError);
  EXPECT_EQ(mServer->RequestHeaders("/data.bin", "If-Modified-Since").front(), kEarliest);
  EXPECT_TRUE(Same(ReadFile(Partial()).substr(40000), Trailer(ServerTicks())));

  zone("BBB-10");  // ten hours ahead: seventeen hours from the first zone
  mServer->Reset("/data.bin");
  mServer->NoETag("/data.bin");
  EXPECT_EQ(Run(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final()), mData));
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "Range"), "bytes=40000-");
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Range"), ServerDate());
  fs::remove(Final());
  EXPECT_EQ(Run(), Code::None);
  EXPECT_EQ(mServer->LastRequestHeader("/data.bin", "If-Modified-Since"), kEarliest);
  if (before)
    zone(saved.c_str());
  else {
    unsetenv("TZ");
    tzset();
  }
}

// Cuts, connection failures and 5xx answers are tried again in the same run, from what
// arrived, at most MAX_RETRIES times with a wait that doubles; a 4xx is never retried.
TEST_F(WebRequestDownloadTest, TransientFailuresAreRetriedWithinTheRun) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    Code code;
    std::vector<std::string> ranges;  // of the requests, in order
  };
  const std::vector<Case> cases = {
      {"a body cut once", [&] { mServer->CutAfter("/data.bin", 40000, 1); }, Code::None, {"", "bytes=40000-"}},
      {"a body cut twice", [&] { mServer->CutAfter("/data.bin", 60000, 2); }, Code::None,
       {"", "bytes=60000-", "bytes=60000-"}},
      {"two 503s", [&] { mServer->Fail("/data.bin", 503, 2); }, Code::None, {"", "", ""}},
      {"a 500 every time", [&] { mServer->Fail("/data.bin", 500); }, Code::NoResponse, {"", "", "", ""}},
      {"a 404", [&] { mServer->Fail("/data.bin", 404); }, Code::NotFound, {""}},
      {"a 429", [&] { mServer->Fail("/data.bin", 429); }, Code::NoResponse, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearLog();
    fs::remove(Final());
    mServer->Reset("/data.bin");
    c.arrange();
    const size_t before = mServer->RequestHeaders("/data.bin", "Range").size();
    Calls calls;
    WebRequestDownload d(Base());
    Run(d, calls);
    EXPECT_EQ(d.errorCode.load(), c.code);
    const std::vector<std::string> ranges = mServer->RequestHeaders("/data.bin", "Range");
    EXPECT_EQ(std::vector<std::string>(ranges.begin() + static_cast<std::ptrdiff_t>(before), ranges.end()), c.ranges);
    // Only the end reaches the error path.
    EXPECT_EQ(calls.errors.size(), c.code == Code::None ? 0u : 1u);
    if (c.code == Code::None) {
      EXPECT_TRUE(Same(ReadFile(Final()), mData));
      EXPECT_EQ(calls.Bytes(), kSize);
    }
    for (size_t i = 1; i < c.ranges.size(); ++i)
      EXPECT_TRUE(LogContains("WebRequestDownload - \"data.bin\" retry " + Engine::Format::UInt(i) + " of 3 in " +
                              Engine::Format::UInt(10u << (i - 1)) + " ms"));
    EXPECT_EQ(LogCount("retry "), static_cast<int>(c.ranges.size()) - 1);
  }

  // No server at all: the connection fails each time.
  const std::string closed = Base();
  mServer.reset();
  ClearLog();
  WebRequestDownload d(closed);
  Calls calls;
  Run(d, calls);
  EXPECT_EQ(d.errorCode.load(), Code::DownloadError);
  EXPECT_EQ(LogCount("retry "), WebRequestDownload::MAX_RETRIES);
}

// The wait before a retry holds no lock: Abort from the main thread ends the transfer
// at once, and the waiting request never goes out.
TEST_F(WebRequestDownloadTest, AbortDuringARetrysWaitEndsTheTransfer) {
  WebRequestDownload::retryDelayMilliseconds = 5000;
  mServer->Fail("/data.bin", 503);
  Calls calls;
  WebRequestDownload d(Base());
  d.Start(mDir.string(), "data.bin", 0, calls.Notify(), calls.Error(), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return LogContains("retry 1 of 3 in 5000 ms"); }));
  d.Abort();
  EXPECT_TRUE(d.isDone());
  EXPECT_EQ(d.errorCode.load(), Code::Abort);
  WorkersDone();
  EXPECT_EQ(mServer->RequestCount("/data.bin"), 1);
}

// The body comes in blocks of at most 1024 bytes; while the average speed is above the
// limit, the next block waits 100 ms. Only that transfer waits.
TEST_F(WebRequestDownloadTest, TheSpeedLimitPausesOnlyItsOwnTransferBetweenBlocks) {
  const std::string small = mData.substr(0, 8 * 1024);
  WriteFile(mWww / "small.bin", small);
  Calls limited, unlimited;
  WebRequestDownload slow(Base()), fast(Base());
  const auto begin = std::chrono::steady_clock::now();
  slow.Start(mDir.string(), "small.bin", 0, limited.Notify(), limited.Error(), 1);
  fast.Start(mDir.string(), "data.bin", 0, unlimited.Notify(), unlimited.Error(), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return fast.isDone(); }));
  Settle(fast);
  EXPECT_FALSE(slow.isDone());  // the limited one is still pausing
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return slow.isDone(); }));
  Settle(slow);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(7 * 100));
  EXPECT_EQ(slow.errorCode.load(), Code::None);
  EXPECT_EQ(fast.errorCode.load(), Code::None);
  EXPECT_TRUE(Same(ReadFile(Final("small.bin")), small));
  for (Calls* calls : {&limited, &unlimited}) {
    ASSERT_GE(calls->updates.size(), 2u);
    for (size_t i = 0; i + 1 < calls->updates.size(); ++i) {
      EXPECT_GT(calls->updates[i].bytes, 0);
      EXPECT_LE(calls->updates[i].bytes, WebRequestDownload::ContentDownload::BUFFER_SIZE);
    }
  }
  EXPECT_GE(limited.updates.size(), 8u + 1);
}

// A transfer that has run a second (or a MiB) leaves a record that vouches for every
// byte in the file, so that a kill from then on loses nothing already written.
TEST_F(WebRequestDownloadTest, ARunningTransferRecordsItselfOnceWorthResuming) {
  mServer->SlowLink("/data.bin", 50000);
  Calls calls;
  WebRequestDownload d(Base());
  d.Start(mDir.string(), "data.bin", 0, calls.Notify(), calls.Error(), 0);
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return fs::exists(Record()) || d.isDone(); }));
  ASSERT_FALSE(d.isDone());
  const nlohmann::json record = ReadRecord();
  EXPECT_EQ(record["trailer"], -1);
  EXPECT_EQ(record["url"], Base() + "data.bin");
  EXPECT_EQ(record["etag"], mServer->ETag("/data.bin"));
  EXPECT_GE(d.completedSize.load(), 40000);  // a second at 50000 bytes a second
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return d.isDone(); }));
  Settle(d);
  EXPECT_EQ(d.errorCode.load(), Code::None);
  EXPECT_FALSE(fs::exists(Record()));
}

}  // namespace

const Engine::TypeInfo& Host::StaticType() {
  static const Engine::TypeInfo& t = Engine::TypeBuilder<Host>("WebRequestDownloadTestHost").Done();
  return t;
}
