/*
 * Lets Lua send tracking reports as "MoreGame.Report". Both functions start a Report routine on
 * the promotion service and return without waiting for it, so a script gets no result from the
 * send. Service checks for the runtime first and throws when there is no promotion service to run
 * on.
 */
#include "promotion/Report.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "promotion/PromoteManager.h"
#include "promotion/PromotionLua.h"

namespace {

// The sends run on the promotion service, as its own do.
MoreGame::PromoteManager& Service() {
  Engine::Lua::RequireRuntime();
  MoreGame::PromoteManager* service = MoreGame::PromoteManager::Instance();
  if (!service) throw std::runtime_error("the promotion service is gone");
  return *service;
}

}  // namespace

void BindReportLua(Engine::Lua::LuaEnv& env) {
  using MoreGame::Report;
  Engine::Lua::ClassBinder<Report>(env, "MoreGame.Report")
      .Function("ReportAd",
                [](std::string appKey, std::string udid, std::string appId, std::string promoteAppId,
                   std::string deviceType, std::string channel, std::string version, std::string actionType,
                   std::string adSource, std::string adShowType, std::string pictureId, std::string adLocation) {
                  // The routine takes its texts by value, so it owns them after this call has
                  // returned.
                  Service().StartCoroutine(Report::ReportAd(appKey, udid, appId, promoteAppId, deviceType, channel,
                                                            version, actionType, adSource, adShowType, pictureId,
                                                            adLocation));
                })
      .Function("Resend", [](std::string appKey, std::string data) {
        // No reached flag is passed, so a report that did not get through goes unnoticed here.
        Service().StartCoroutine(Report::Resend(appKey, data));
      });
}
