// The promotion layer from Lua: the service's members, reports, the UI manager's answers.
#include <string>

#include "framework/FrameworkLua.h"
#include "promotion/PromoteUIManager.h"
#include "promotion/PromotionLua.h"
#include "tests/promotion/PromoteFixture.h"
#include "tests/support/LuaScratch.h"

namespace {

using MoreGame::PromoteManager;

// Puts a Lua environment on top of the promotion fixture, so that a case can drive the exports
// from Lua text and check the result in Lua or in the C++ statics.
class PromotionLuaTest : public ArboTest::PromoteFixture {
 protected:
  void SetUp() override {
    PromoteFixture::SetUp();
    // Open installs the registered exports into the new environment, so both registrations have to
    // come before it.
    RegisterFrameworkLua();
    RegisterPromotionLua();
    lua.Open("test");
  }
  void TearDown() override {
    // Lua closes first, the reverse of SetUp: what its values still refer to goes while the base
    // fixture stands.
    lua.Close();
    PromoteFixture::TearDown();
  }
  // Gives the first result of the chunk as text. The cases join many values into one string, so
  // one comparison checks them all in order.
  std::string Text(const std::string& chunk) { return lua.Run(chunk).AsString(); }
  ArboTest::LuaScratch lua;
};

TEST_F(PromotionLuaTest, TheServiceAnswersItsFacts) {
  // table.concat takes strings and numbers but raises an error on a boolean or nil, hence tostring
  // around the flags; a missing plain member fails the chunk instead of leaving a gap.
  EXPECT_EQ(Text(R"(
    local M = CS.MoreGame.PromoteManager
    local s = M.Instance
    return table.concat({M.appId, M.appKey, M.channel, M.udid, M.version, M.language, M.deviceModel,
                         tostring(M.isChinese), tostring(s.isInited), tostring(s.isMoreGameEnabled),
                         tostring(s.IsEntryDataReady), tostring(s.isInterstitialReady), s.sessionFlag,
                         tostring(s.sessionId), tostring(M.SaveMaxNum), tostring(M.SendNumPer),
                         M.MORE_GAME_REPORT_EVENT, M.CACHE_KEY}, " ")
  )"),
            "com.arbo.demo com.arbo.demo OTHER udid-0001 1.2.3 en IOS false true false false false 1 1 2000 5 "
            "MORE_GAME_REPORT_EVENT more_game_texs");
  // The launch time differs from run to run, so it gets only a lower bound; a count of seconds
  // since 1970, near 1.7e9, would not pass.
  EXPECT_GT(std::stod(Text("return CS.MoreGame.PromoteManager.launchTime")), 1e12);
}

TEST_F(PromotionLuaTest, ReportsAndIconsFromLua) {
  lua.Run(R"(
    local M = CS.MoreGame.PromoteManager
    local C = CS.MoreGame.C
    M.ReportAd("com.p", C.AD_ACTION_CLICK, "pic", C.AD_SOURCE_INNER, C.AD_SHOW_TYPE_INTER, "inner", "", "", "", "")
  )");
  // ASSERT rather than EXPECT: front() on an empty log would be undefined, so the case has to stop
  // here.
  ASSERT_EQ(PromoteManager::mReportLog.Value().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(PromoteManager::mReportLog.Value().front())["actionType"], "click");
  EXPECT_EQ(Text("return tostring(CS.MoreGame.PromoteManager.reportCount)"), "1");
  // The prefix "more_game/video/" is exactly 16 characters, so string.sub leaves out the file name
  // that follows it.
  EXPECT_EQ(Text(R"(
    local s = CS.MoreGame.PromoteManager.Instance
    local icon = s:GetRandomIcon(true)
    local none = s:GetTexture("")
    local path = s:GetVideoShortLocalPath("http://h/v.mp4")
    return tostring(icon ~= nil) .. " " .. tostring(none) .. " " .. string.sub(path, 1, 16) .. " " ..
           tostring(s:GetInterstitialDisplayModel()) .. " " .. tostring(#s:GetBanners())
  )"),
            "true nil more_game/video/ nil 0");
}

TEST_F(PromotionLuaTest, TheCacheAndQueuesFromLua) {
  // The report is still queued after SaveReportLog and InitDict, so the first number is 1. The
  // textures are tested with next() because # does not count string keys.
  EXPECT_EQ(Text(R"(
    local M = CS.MoreGame.PromoteManager
    local s = M.Instance
    M.ReportAd("com.p", "show", "", "", "", "", "", "", "", "")
    M.SaveReportLog()
    s:InitDict()
    local name = M.PictureFileName("http://h/x.png")
    local queued = M.mReportLog
    return tostring(#queued) .. " " .. tostring(#name) .. " " .. tostring(#s.mDownloading) .. " " ..
           tostring(#s.mInterstitialData) .. " " .. tostring(next(s.mCachedTextures) == nil)
  )"),
            "1 36 0 0 true");
}

TEST_F(PromotionLuaTest, TheUiManagerAndTheLogSwitch) {
  // Operands are evaluated from left to right, so showCount is read after the refused
  // ShowInterstitial and its 0 shows that the refusal was not counted.
  EXPECT_EQ(Text(R"(
    local U = CS.MoreGame.PromoteUIManager
    CS.MoreGame.PromoteManager.isPromoteLogEnabled = false
    return tostring(U.isMoreGameCanShow) .. " " .. tostring(U.ShowInterstitial()) .. " " .. tostring(U.showCount)
  )"),
            "false false 0");
  EXPECT_FALSE(PromoteManager::isPromoteLogEnabled);
  lua.Run("CS.MoreGame.PromoteUIManager.ShowAds(2)");
  EXPECT_EQ(NativeAdShows(), 1);  // nothing ready: the native ad whatever the draw
}

}  // namespace
