/*
 * Gives Lua scripts access to the promotion manager: its singleton, settings, picture and video
 * cache, interstitial queue and report queue. Calls go straight to the C++ methods, with small
 * lambdas where a default argument, a reference parameter or a container needs adapting.
 * Containers are handed over as new vectors, so adding or removing elements in a script leaves the
 * manager's own lists alone. The interstitial models inside such a vector are still shared with
 * the manager, whereas the entry data is copied item by item.
 */
#include "promotion/PromoteManager.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "framework/core/MonoSingleton_lua.h"
#include "promotion/PromotionLua.h"

// Static members are registered with the Static calls, Constant and Function and need no instance;
// Method, Property and Field work on a manager object, which a script can get from Instance.
void BindPromoteManagerLua(Engine::Lua::LuaEnv& env) {
  using M = MoreGame::PromoteManager;
  using Texture = std::shared_ptr<Engine::Texture2D>;
  // The quoted name is what scripts use to find the class, so changing it or a member name below
  // breaks scripts without any compile error.
  Engine::Lua::ClassBinder<M> b(env, "MoreGame.PromoteManager");
  // The members shared by manager classes go onto the same binder first, and the chain continues
  // with those of this class.
  MonoSingletonLua::BindManagerBase(b)
      .StaticProperty("Instance",
                      [] {
                        // The runtime check runs on every read of Instance, before the singleton
                        // is touched; binding M::Instance directly would skip it.
                        Engine::Lua::RequireRuntime();
                        return M::Instance();
                      })
      .StaticField("isPromoteLogEnabled", &M::isPromoteLogEnabled)
      .StaticField("mNeedToSave", &M::mNeedToSave)
      .Constant("SaveMaxNum", M::SaveMaxNum)
      .Constant("SendNumPer", M::SendNumPer)
      .Constant("MORE_GAME_REPORT_EVENT", M::MORE_GAME_REPORT_EVENT)
      .Constant("CACHE_KEY", M::CACHE_KEY)
      .StaticProperty("channel", &M::channel)
      .StaticProperty("appId", &M::appId)
      .StaticProperty("appKey", &M::appKey)
      .StaticProperty("udid", &M::udid)
      .StaticProperty("version", &M::version)
      .StaticProperty("language", &M::language)
      .StaticProperty("deviceModel", &M::deviceModel)
      .StaticProperty("isChinese", &M::isChinese)
      .StaticProperty("launchTime", &M::launchTime)
      .StaticProperty("reportCount", [] { return static_cast<int>(M::mReportLog.Value().size()); })
      .Function("Log", [](const std::string& text) { M::Log(text); })
      .Function("LogError", [](const std::string& text) { M::LogError(text); })
      .Function("LogWarning", [](const std::string& text) { M::LogWarning(text); })
      .Function("ReportAd", &M::ReportAd)
      .Method("DoInit", &M::DoInit)
      .Property("isInited", [](const M& m) { return m.isInited; })
      .Property("IsEntryDataReady", &M::IsEntryDataReady)
      .Property("isMoreGameEnabled", &M::isMoreGameEnabled)
      .Property("isMoreGameEntryDataFetchFinished", [](const M& m) { return m.isMoreGameEntryDataFetchFinished; })
      .Property("mMoreGameEntryDataList",
                [](const M& m) {
                  // Each entry is copied into an object of its own, so a script that edits one
                  // does not change the manager's list. Every read of the property builds the
                  // copies again, so a script that loops over them does better to keep the result.
                  std::vector<std::shared_ptr<MoreGame::MoreGameEntryData>> out;
                  // A list that is not there gives an empty result, so scripts need no nil test
                  // but cannot tell it from a list without entries.
                  if (m.mMoreGameEntryDataList)
                    for (const auto& e : *m.mMoreGameEntryDataList)
                      out.push_back(std::make_shared<MoreGame::MoreGameEntryData>(e));
                  return out;
                })
      .Field("OnMoreGameEntryDataFinished", &M::OnMoreGameEntryDataFinished)
      .Method("GetRandomIcon", &M::GetRandomIcon)
      .Method("GetEntryTexAction", &M::GetEntryTexAction)
      .Method("GetRandomDefault", &M::GetRandomDefault)
      .Property("defaultIcon", [](M& m) { return m.defaultIcon(); })
      .Property("isInterstitialReady", [](M& m) { return m.isInterstitialReady(); })
      .Property("currentInterstitial", [](M& m) { return m.currentInterstitial(); },
                [](M& m, std::shared_ptr<MoreGame::InterstitialDataModel> v) { m.SetCurrentInterstitial(v); })
      .Property("isIntertitialVideo", [](M& m) { return m.isIntertitialVideo(); })
      .Property("interstitialCount", [](const M& m) { return static_cast<int>(m.mInterstitialData.size()); })
      .Method("Recycle", &M::Recycle)
      .Method("GetInterstitialDisplayModel", &M::GetInterstitialDisplayModel)
      .Method("GetInterstitialInfo", &M::GetInterstitialInfo)
      .Property("sessionId", [](M& m) { return m.sessionId(); })
      .Property("sessionFlag", [](M& m) { return m.sessionFlag(); })
      .Method("PlayClickSound", &M::PlayClickSound)
      .Method("GetBanners", &M::GetBanners)
      .Method("GetTables", &M::GetTables)
      .Method("GetTexAction", &M::GetTexAction)
      .Method("GetTexture", [](M& m, const std::string& url) -> Texture { return m.GetTexture(url); })
      .Method("GetTexture", [](M& m, const std::string& url, bool isForFetching) -> Texture {
        // The two registrations stand in for the C++ default argument, which a bound member
        // pointer does not carry. Passing true goes past the stored picture and returns nil, with
        // a download started unless one is already running.
        return m.GetTexture(url, isForFetching);
      })
      .Method("OnTextureFetched", &M::OnTextureFetched)
      .Method("GetVideoShortLocalPath", &M::GetVideoShortLocalPath)
      .Method("GetVideoFullLocalPath", &M::GetVideoFullLocalPath)
      .Method("CacheVideo", [](M& m, std::shared_ptr<MoreGame::InterstitialDataModel> model) {
        // CacheVideo takes a reference, so an empty pointer has to be stopped here. The call works
        // on the script's own object: its triedCount and willDrop change where the script can read
        // them.
        if (model) m.CacheVideo(*model);
      })
      .Method("InitDict", &M::InitDict)
      .Method("SaveDict", &M::SaveDict)
      .Function("InitReportLog", &M::InitReportLog)
      .Function("SaveReportLog", &M::SaveReportLog)
      .Function("PictureFolder", &M::PictureFolder)
      .Function("PictureFileName", &M::PictureFileName)
      .Property("mCachedTextures", [](const M& m) { return m.mCachedTextures; })
      .Property("mDownloading",
                [](const M& m) { return std::vector<std::string>(m.mDownloading.begin(), m.mDownloading.end()); })
      .Property("mInterstitialData",
                [](const M& m) {
                  // The vector is new but its pointers lead to the queued models, so a script that
                  // sets willDrop or isRecycled on an element changes the manager's model.
                  return std::vector<std::shared_ptr<MoreGame::InterstitialDataModel>>(m.mInterstitialData.begin(),
                                                                                       m.mInterstitialData.end());
                })
      .StaticProperty("mReportLog", [] {
        // A snapshot of the queued report texts, oldest first. Changing it does not alter what
        // SendReports will send; reportCount gives the number without copying the texts.
        return std::vector<std::string>(M::mReportLog.Value().begin(), M::mReportLog.Value().end());
      });
}
