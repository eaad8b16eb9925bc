// A sub-game download driven from Lua: a downloader made and started by a
// script, its callback fields set to Lua functions, against the resource server
// on 127.0.0.1.
#include <string>

#include "content/ContentLua.h"
#include "content/ContentTypes.h"
#include "content/downloads/GameDownloader.h"
#include "content/downloads/GameDownloaderManager.h"
#include "tests/content/DownloadFixture.h"
#include "tests/support/LuaScratch.h"

namespace ContentTest {
namespace {

using Engine::Lua::LuaValue;

class GameDownloaderLuaTest : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    RegisterContentTypes();
    RegisterContentLua();
    mLua.Open("@test.lua");
    mLua.env->SetGlobal("Url", mServer->Url("/"));
  }
  void TearDown() override {
    mLua.Close();
    DownloadFixture::TearDown();
  }
  LuaValue Lua(const std::string& text) { return mLua.Run(text); }
  std::string ErrorOf(const std::string& text) { return mLua.ErrorOf(text); }

  ArboTest::LuaScratch mLua;
};

// The script's functions get the downloader (the same userdata), and the error
// code and message; an error in one is logged and the run goes on to its end.
TEST_F(GameDownloaderLuaTest, ScriptCallbacksFollowARunToItsEnd) {
  Publish("Game001", 2, {{"game001/a", 3000, 1}});
  Lua(R"(
    D = CS.Engine.GameObject('Game001'):AddComponent('GameDownloader')
    States, Done, Same = {}, 0, false
    D.OnUpdate = function(d)
      if States[#States] ~= d.CurrentState then States[#States + 1] = d.CurrentState end
      if d.CurrentState == CS.GameDownloader.emState.CopyCacheFile then error('update handler fails') end
    end
    D.OnDone = function(d) Done = Done + 1; Same = rawequal(d, D) end
    D.OnError = function(d, code, message) ErrorSeen = code .. ' ' .. message end
    Started = D:StartDownload(Url, 'Game001')
  )");
  EXPECT_TRUE(Lua("return Started").AsBool());
  ASSERT_TRUE(Await([&] { return Lua("return Done").AsInt() == 1; }));
  EXPECT_TRUE(Lua("return Same").AsBool());
  EXPECT_EQ(Lua("return D.CurrentState").AsInt(), static_cast<int>(GameDownloader::emState::Completed));
  EXPECT_EQ(Lua("return table.concat(States, ' ')").AsString(), "1 2 3 4 5 6");
  EXPECT_TRUE(Lua("return ErrorSeen == nil").AsBool());
  EXPECT_TRUE(fs::exists(fs::path(Common::PATH()) / "game001/game001/a"));
  EXPECT_TRUE(HasError("GameDownloader.OnUpdate: test.lua:6: update handler fails"));
  // The field reads back the script's own function.
  EXPECT_TRUE(Lua("local f = function() end; D.OnUpdate = f; return rawequal(D.OnUpdate, f)").AsBool());

  // A run that fails reports its code and message to the script.
  mServer->Fail(ServedUrlPath("Game001", Common::RESOURCES_MANIFEST_FILE_NAME), 404);
  Lua("Done = 0; D:StartDownload({Url}, 'Game001')");
  ASSERT_TRUE(Await([&] { return Lua("return Done").AsInt() == 1; }));
  EXPECT_NE(Lua("return ErrorSeen").AsString().find("1004 " + mServer->Url(ServedUrlPath("Game001", "")) +
                                                  "ResourcesManifest.cfg download failed!"),
            std::string::npos)
      << Lua("return ErrorSeen").AsString();

  // Cleared fields read nil and are not called; a cancel still ends the run.
  Lua("D.OnDone = nil; D.OnUpdate = nil; D:CancelDownload()");
  EXPECT_TRUE(Lua("return D.OnDone == nil and D.IsDone and D.CurrentState == CS.GameDownloader.emState.Cancel").AsBool());
  Lua("D:Reset()");
  EXPECT_EQ(Lua("return D.CurrentState").AsInt(), 0);
}

// Fields the queue installed read as functions; setting one from Lua takes the
// downloader out of the queue's events. AddTask queues a task like the starts.
TEST_F(GameDownloaderLuaTest, TheQueueForwardersAreFieldsToo) {
  Publish("Game001", 2, {{"game001/a", 1000, 1}});
  Lua(R"(
    M = CS.GameDownloaderManager.Instance
    Heard = 0
    M:OnDone('+', function(d) Heard = Heard + 1 end)
    M:AddTask({Url}, 'Game001', true)
    D = M:GetDownloader('Game001')
  )");
  EXPECT_TRUE(Lua("return type(D.OnDone) == 'function' and type(D.OnError) == 'function'").AsBool());
  ASSERT_TRUE(Await([&] { return Lua("return Heard").AsInt() == 1; }));
  EXPECT_GT(Lua("return D.TotalSize").AsInt(), 0);
  EXPECT_FALSE(Lua("return D.IsDownload").AsBool());
  Lua("Own = 0; D.OnDone = function() Own = Own + 1 end; D:CancelDownload()");
  EXPECT_EQ(Lua("return Own .. ' ' .. Heard").AsString(), "1 1");
}

TEST_F(GameDownloaderLuaTest, WrongArgumentsFailInTheScript) {
  Lua("D = CS.Engine.GameObject('Game001'):AddComponent('GameDownloader')");
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"D.OnDone = 5", "bad value for 'GameDownloader.OnDone' (function expected, got number)"},
      {"D.OnError = {}", "bad value for 'GameDownloader.OnError' (function expected, got table)"},
      {"D:StartDownload(5, 'Game001')", "GameDownloader.StartDownload: a URL or a list of URLs expected, got number"},
      {"D:StartDownload({Url}, {})", "bad argument #2 to 'GameDownloader.StartDownload' (string expected, got table)"},
      {"D.StartDownload(Url, 'Game001')", "bad self for 'GameDownloader.StartDownload'"},
      {"CS.GameDownloaderManager.Instance:AddTask(Url)", "bad argument #2 to 'GameDownloaderManager.AddTask' (string expected, got no value)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_NE(ErrorOf(c.call).find(c.error), std::string::npos) << ErrorOf(c.call);
  }
  EXPECT_TRUE(Lua("return D.OnDone == nil and D.CurrentState == 0").AsBool());
}

}  // namespace
}  // namespace ContentTest
