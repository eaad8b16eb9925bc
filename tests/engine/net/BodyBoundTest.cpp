// maxBodyBytes: a request takes no more body than it allows, and stops as soon as the
// body passes it; a body never runs past its own Content-Length.
#include <mutex>
#include <string>

#include "engine/net/DownloadHandlerScript.h"
#include "engine/net/WebRequest.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"
#include "tests/support/TestHttpServer.h"

namespace {

using Engine::WebRequest;
using Result = Engine::WebRequestResult;

constexpr size_t kBig = 32 << 20;  // far more than loopback sockets hold in flight

class BodyBoundTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mData.resize(kBig);
    for (size_t i = 0; i < mData.size(); ++i) mData[i] = static_cast<char>('a' + i % 26);
    WriteFile(mRoot / "www/big.bin", mData);
    WriteFile(mRoot / "www/record.bin", mData.substr(0, 4167));
    mServer = std::make_unique<ArboTest::TestHttpServer>(mRoot / "www");
  }
  void TearDown() override {
    mServer.reset();
    TestEngine::TearDown();
  }

  // Sends a request whose body goes to a script handler, and waits for its end.
  std::shared_ptr<WebRequest> Fetch(const std::string& url, int64_t maxBodyBytes) {
    auto request = WebRequest::Get(url);
    request->maxBodyBytes = maxBodyBytes;
    request->SetDownloadHandler(std::make_shared<Engine::DownloadHandlerScript>(
        nullptr,
        [this](const uint8_t* data, size_t size) {
          std::lock_guard<std::mutex> lock(mMutex);
          mBody.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        nullptr));
    auto op = request->SendWebRequest();
    EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
    return request;
  }
  size_t Taken() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBody.size();
  }

  std::string mData;
  std::unique_ptr<ArboTest::TestHttpServer> mServer;
  std::mutex mMutex;
  std::string mBody;  // what the handler got
};

TEST_F(BodyBoundTest, ABodyOverTheBoundEndsTheTransferBeforeTheHandlerGetsMore) {
  struct Case {
    const char* name;
    bool chunked;  // no Content-Length: only the body itself can pass the bound
  };
  for (const Case& c : {Case{"declared length", false}, Case{"chunked", true}}) {
    SCOPED_TRACE(c.name);
    mBody.clear();
    mServer->Reset("/big.bin");
    if (c.chunked) mServer->Chunked("/big.bin");
    const uint64_t sentBefore = mServer->BytesSent("/big.bin");
    auto request = Fetch(mServer->Url("/big.bin"), 4167);
    EXPECT_EQ(request->result(), Result::DataProcessingError);
    EXPECT_EQ(request->error(), "The body passes the 4167 bytes allowed");
    EXPECT_LE(Taken(), 4167u);
    EXPECT_LE(request->downloadedBytes(), 4167u);
    // Stopped as it passed, not after the server had sent everything.
    EXPECT_LT(mServer->BytesSent("/big.bin") - sentBefore, kBig / 2);
    if (!c.chunked) {
      EXPECT_EQ(Taken(), 0u);  // refused on its headers
    }
  }
}

TEST_F(BodyBoundTest, ABodyWithinTheBoundIsTakenWhole) {
  for (int64_t bound : {int64_t{4167}, int64_t{0}, int64_t{1} << 40}) {
    mBody.clear();
    auto request = Fetch(mServer->Url("/record.bin"), bound);
    EXPECT_EQ(request->result(), Result::Success) << bound;
    EXPECT_EQ(mBody, mData.substr(0, 4167)) << bound;
  }
  mServer->Chunked("/record.bin");
  mBody.clear();
  EXPECT_EQ(Fetch(mServer->Url("/record.bin"), 4167)->result(), Result::Success);
  EXPECT_EQ(mBody.size(), 4167u);
}

TEST_F(BodyBoundTest, AnErrorStatusKeepsItsProtocolError) {
  mServer->Fail("/record.bin", 503);
  auto request = Fetch(mServer->Url("/record.bin"), 1);
  EXPECT_EQ(request->result(), Result::ProtocolError);
  EXPECT_EQ(request->responseCode(), 503);
  EXPECT_LE(Taken(), 1u);
}

TEST_F(BodyBoundTest, NoBodyByteIsTakenPastItsOwnContentLength) {
  mServer->WrongLength("/big.bin", 4167);
  auto request = Fetch(mServer->Url("/big.bin"), 0);
  EXPECT_EQ(Taken(), 4167u);
  EXPECT_EQ(request->downloadedBytes(), 4167u);
}

TEST_F(BodyBoundTest, ALocalFileOverTheBoundIsNotRead) {
  auto request = Fetch("file://" + (mRoot / "www/big.bin").string(), 4167);
  EXPECT_EQ(request->result(), Result::DataProcessingError);
  EXPECT_EQ(request->error(), "The body passes the 4167 bytes allowed");
  EXPECT_EQ(Taken(), 0u);
  EXPECT_EQ(Fetch((mRoot / "www/record.bin").string(), 4167)->result(), Result::Success);
}

}  // namespace
