// What the Lua scripts reach of the catalogue and the local game state.
#include "content/ContentLua.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "content/paths/SimpleJsonReader.h"
#include "tests/content/CatalogueFixture.h"
#include "tests/support/RouteHttpServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/LuaScratch.h"

namespace {

using ContentTest::CatalogueFixture;
using Engine::Lua::LuaEnv;
using Engine::Lua::LuaValue;
using MainApp::LocalGameStateInfo;
using MainApp::SummaryModel;

// Runs Lua chunks against the catalogue fixture's engine. Lua() returns what a chunk returns and
// ErrorOf() the message of one that fails, so a check can compare plain values and error texts.
class ContentLuaTest : public CatalogueFixture {
 protected:
  // The content types are registered before the environment opens. The global is set last, since
  // it needs both the open environment and a host made by the base's running engine.
  void SetUp() override {
    CatalogueFixture::SetUp();
    RegisterContentLua();
    mLua.Open("@test.lua");
    mHost = Host();
    mLua.env->SetGlobal("host", mHost);
  }
  // Undoes SetUp in reverse: the environment, which was handed the host as a global, closes while
  // the engine is still up.
  void TearDown() override {
    mLua.Close();
    CatalogueFixture::TearDown();
  }
  LuaValue Lua(const std::string& text) { return mLua.Run(text); }
  std::string ErrorOf(const std::string& text) { return mLua.ErrorOf(text); }

  ArboTest::LuaScratch mLua;
};

TEST_F(ContentLuaTest, ScriptsLoadAndReadTheCatalogue) {
  // 4294967296 is 2 to the power 32, one more than 32 bits can hold, so a version cut short on its
  // way to Lua would read back as 0.
  Ship("summary_en.json", R"({"appver": "2", "disableInReview": "share", "gamelist": ["game001"],
    "mainapp": {"version": 4294967296},
    "gameconfig": {"game001": {"version": 3, "showName": "One", "adPic": [{"filename": "a.png"}]}},
    "extendResInfo": {"updateType": 1}, "hotfixInfo": {"url": "http://h/f.zip"}})");
  // The callback only sets a Lua global. The wait below steps frames and asks Lua for that global
  // until it turns true.
  Lua(R"(done = false
         CS.MainApp.SummaryModel.Load(host, "ArboContainer", function() done = true end))");
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return Lua("return done").AsBool(); }));
  EXPECT_TRUE(Lua("return CS.MainApp.SummaryModel.isLoadFinish").AsBool());
  EXPECT_EQ(Lua("return CS.MainApp.SummaryModel.Instance.mainapp.version").AsInt(), 4294967296LL);
  EXPECT_EQ(Lua("return CS.MainApp.SummaryModel.Instance.gameconfig.game001.showName").AsString(), "One");
  // The JSON gives this picture a filename and no type, so "image" is the default of the record.
  // Lists start at 1 on the Lua side.
  EXPECT_EQ(Lua("return CS.MainApp.SummaryModel.Instance.gameconfig.game001.adPic[1].type").AsString(), "image");
  EXPECT_EQ(Lua("return CS.MainApp.SummaryModel.Instance.gamelist[1]").AsString(), "game001");
  EXPECT_TRUE(Lua("return CS.MainApp.SummaryModel.Instance:DisabledThisInReview('share')").AsBool());
  EXPECT_TRUE(Lua("return CS.MainApp.SummaryModel.Instance.otherinfo == nil").AsBool());
  // The number 1 in the JSON has to equal the enum value as Lua sees it, and a member left out of
  // the JSON reads as nil.
  EXPECT_TRUE(Lua(R"(local m = CS.MainApp.SummaryModel.Instance
                     return m.extendResInfo.updateType == CS.AssetBundleBrowser.AssetBundlePacker.ExtendResInfo.UpdateType.Delete
                        and m.hotfixInfo.url == "http://h/f.zip" and m.hotfixInfo.luaCmd == nil)")
                  .AsBool());
  // The records are shared: a change made in Lua is the C++ catalogue's.
  Lua("CS.MainApp.SummaryModel.Instance.gameconfig.game001.version = 8");
  EXPECT_EQ((*SummaryModel::Instance->gameconfig->Find("game001"))->version, 8);
  // The load without a callback, and without a behaviour.
  Lua("CS.MainApp.SummaryModel.Load(host, 'ArboContainer')");
  // A nil host raises a Lua error that names the cause.
  EXPECT_NE(ErrorOf("CS.MainApp.SummaryModel.Load(nil, 'ArboContainer')").find("no live MonoBehaviour"), std::string::npos);
}

TEST_F(ContentLuaTest, ScriptsKeepTheLocalStateAndItsOrder) {
  // The file holds "z" before any script runs, so the order check below can tell a name that was
  // already there from those added later.
  WriteFile(StateFile(), R"({"mLocalGameStateInfo": {"z": {"gameName": "z"}}})");
  Lua(R"(
    local s = CS.MainApp.LocalGameStateInfo.Instance
    local t = s.mLocalGameStateInfo
    for _, name in ipairs({"b", "a"}) do
      local g = CS.MainApp.GameStateInfo()
      g.gameName = name
      g.adPic = {CS.MainApp.AdPicInfo()}
      t[name] = g
    end
    s.mLocalGameStateInfo = t
    s.SugGameResourcesManifest = {k = "v"}
    s.mLocalMainAppStateInfo = CS.MainApp.MainAppStateInfo()
    s.mLocalMainAppStateInfo.version = 12
    changed = {}
    local b = s:GetGameStateInfo("b")
    b:OnGameStateChangeCallback("+", function(name) changed[#changed + 1] = name end)
    b:SetGameState(CS.MainApp.GameState.Latest)
    b:SetGameState(CS.MainApp.GameState.Latest)
    saved = s:Save()
  )");
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();
  // Lua tables keep no order, so assigning one back needs a rule: "z" keeps its place and the new
  // names follow sorted, though the script added "b" before "a".
  EXPECT_EQ(state->GetGameList(), (std::vector<std::string>{"z", "a", "b"}));
  EXPECT_EQ(state->GetGameStateInfo("b")->gameState, 2);
  // The length comes first and then the first entry, so "2b" means two calls, both sets having
  // reported. The second set does so although the state was already Latest.
  EXPECT_EQ(Lua("return #changed .. changed[1]").AsString(), "2b");
  EXPECT_EQ(Lua("return CS.MainApp.LocalGameStateInfo.Instance:GetGameStateInfo('b'):GetGameState()").AsInt(), 2);
  EXPECT_TRUE(Lua("return saved").AsBool());
  // rawequal compares identity, so both ways of reaching the record must give the very same Lua
  // object and not two wrappers of it.
  EXPECT_TRUE(Lua(R"(local s = CS.MainApp.LocalGameStateInfo.Instance
                     return rawequal(s:GetGameStateInfo("b"), s.mLocalGameStateInfo.b))")
                  .AsBool());

  // Dropping a name from the table and assigning it back removes it; the rest keeps its place.
  Lua(R"(local s = CS.MainApp.LocalGameStateInfo.Load()
         local t = s.mLocalGameStateInfo
         t.z = nil
         t.c = CS.MainApp.GameStateInfo()
         s.mLocalGameStateInfo = t
         s.ResAssetBundleInfo = nil
         s:Save())");
  // With the shared instance dropped, the next Instance() has to read the saved file, so the
  // checks below cover what Save wrote and not what was left in memory.
  LocalGameStateInfo::Release();
  std::shared_ptr<LocalGameStateInfo> again = LocalGameStateInfo::Instance();
  EXPECT_EQ(again->GetGameList(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(again->mLocalMainAppStateInfo->version, 12);
  EXPECT_EQ(*again->SugGameResourcesManifest->Find("k"), "v");
  EXPECT_EQ((*again->GetGameStateInfo("a")->adPic).size(), 1u);
  EXPECT_TRUE(Lua("return CS.MainApp.LocalGameStateInfo.Instance:GetGameStateInfo('nope') == nil").AsBool());
}

TEST_F(ContentLuaTest, ScriptsFetchAndReadThePictures) {
  ArboTest::RouteHttpServer server;
  // The route shows how an icon's address is built: the url_prefix, "icon", the game's name, the
  // version 2 and the filename.
  server.Answer("/pics/icon/game001/2/i.png", 200, ArboTest::Png(66, 66), "image/png");
  // The raw string is split around server.Url because the address is known only once the server
  // runs.
  SummaryModel::Instance = SimpleJsonReader::ReadFromString<SummaryModel>(
      R"({"gameconfig": {"game001": {"url_prefix": ")" + server.Url("/pics") +
      R"(", "icon": {"filename": "i.png", "version": 2}}}})");
  // The ad picture is put straight into the cache folder, and the server has no route for it, so
  // it has to be read from disk.
  WriteFile(CacheDir() / "game001/imgs/a.png", ArboTest::Png(70, 90));
  WriteFile(StateFile(), R"({"mLocalGameStateInfo": {"game001": {"gameName": "game001",
                            "adPic": [{"filename": "a.png", "subtype": "s"}]}}})");
  Lua(R"(
    local g = CS.MainApp.LocalGameStateInfo.Instance:GetGameStateInfo("game001")
    icons = 0
    g:OnIconDownloadCallback("+", function(icon) icons = icon.version end)
    g:DownloadIcon(host)
  )");
  // icons starts at 0 and takes the version of the icon handed to the callback, so 2 shows both
  // that the callback ran and that it got the catalogue's icon.
  ASSERT_TRUE(ArboTest::StepUntil(*mRuntime, [&] { return Lua("return icons").AsInt() == 2; }));
  Step(2);
  EXPECT_FALSE(Lua("return IsNull(CS.MainApp.LocalGameStateInfo.Instance:GetGameStateInfo('game001'):GetIcon())").AsBool());
  // A string argument selects by subtype and gives a list, or nil when no picture has that
  // subtype.
  EXPECT_EQ(Lua(R"(local s = CS.MainApp.LocalGameStateInfo.Instance
                   return #s:GetAdPicTexture("game001", "s"))").AsInt(), 1);
  EXPECT_TRUE(Lua("return CS.MainApp.LocalGameStateInfo.Instance:GetAdPicTexture('game001', 'other') == nil").AsBool());
  // A number selects by position, counted from 0 unlike a Lua list: 0 is the single picture and 1
  // is already past the end, which gives nil.
  EXPECT_FALSE(Lua("return IsNull(CS.MainApp.LocalGameStateInfo.Instance:GetAdPicTexture('game001', 0))").AsBool());
  EXPECT_TRUE(Lua("return CS.MainApp.LocalGameStateInfo.Instance:GetAdPicTexture('game001', 1) == nil").AsBool());
  // A table is neither a subtype nor a position, so the call raises an error where an unmatched
  // value would give nil.
  EXPECT_NE(ErrorOf("CS.MainApp.LocalGameStateInfo.Instance:GetAdPicTexture('game001', {})").find("a subtype or a position"),
            std::string::npos);
  EXPECT_TRUE(Lua("return CS.MainApp.LocalGameStateInfo.Instance:GetBannerTexture('x') == nil").AsBool());
}

}  // namespace
