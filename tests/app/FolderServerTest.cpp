#include "app/FolderServer.h"

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Format.h"
#include "engine/net/WebRequest.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;
using Engine::WebRequest;

class FolderServerTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mWww = mRoot / "www";
    WriteFile(mWww / "AssetBundle/game/pack", "0123456789");
    WriteFile(mRoot / "secret.txt", "secret");
    fs::create_symlink(mRoot / "secret.txt", mWww / "link.txt");
    mServer = std::make_unique<Arbo::FolderServer>(mWww.string());
    std::string error;
    ASSERT_TRUE(mServer->Start(0, error)) << error;
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + Engine::Format::Int(mServer->port()) + path;
  }
  std::shared_ptr<WebRequest> Fetch(const std::string& path, const std::string& header = {},
                                    const std::string& value = {}) {
    auto request = WebRequest::Get(Url(path));
    if (!header.empty()) request->SetRequestHeader(header, value);
    auto op = request->SendWebRequest();
    EXPECT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return op->isDone(); }));
    return request;
  }

  fs::path mWww;
  std::unique_ptr<Arbo::FolderServer> mServer;
};

TEST_F(FolderServerTest, ServesFilesWithDatesConditionsAndRanges) {
  auto whole = Fetch("/AssetBundle/game/pack");
  EXPECT_EQ(whole->responseCode(), 200);
  EXPECT_EQ(whole->text(), "0123456789");
  const std::string modified = whole->GetResponseHeader("Last-Modified");
  ASSERT_FALSE(modified.empty());

  EXPECT_EQ(Fetch("/AssetBundle/game/pack", "If-Modified-Since", modified)->responseCode(), 304);
  EXPECT_EQ(Fetch("/AssetBundle/game/pack", "If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT")->responseCode(), 200);

  auto part = Fetch("/AssetBundle/game/pack", "Range", "bytes=4-");
  EXPECT_EQ(part->responseCode(), 206);
  EXPECT_EQ(part->text(), "456789");
}

TEST_F(FolderServerTest, AnswersNotFoundOutsideTheFolderAndForNonFiles) {
  for (const std::string path : {"/none", "/AssetBundle", "/link.txt", "/../secret.txt", "/AssetBundle/../../secret.txt"}) {
    auto request = Fetch(path);
    EXPECT_EQ(request->responseCode(), 404) << path;
    EXPECT_EQ(request->text().find("secret"), std::string::npos) << path;
  }
}

TEST_F(FolderServerTest, StartFailsForAMissingFolderOrATakenPort) {
  std::string error;
  Arbo::FolderServer missing((mRoot / "none").string());
  EXPECT_FALSE(missing.Start(0, error));
  EXPECT_NE(error.find("no folder"), std::string::npos);
  Arbo::FolderServer second(mWww.string());
  EXPECT_FALSE(second.Start(mServer->port(), error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos);
}

}  // namespace
