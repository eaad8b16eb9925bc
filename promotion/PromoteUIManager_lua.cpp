/*
 * Exposes the promotion UI to Lua as "MoreGame.PromoteUIManager". The calls that show something or
 * ask whether it may be shown go through wrappers that call RequireRuntime first; InitCallback is
 * bound directly. The count and the three flags are bound as fields on the same per-run values
 * that Check works with.
 */
#include "promotion/PromoteUIManager.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "promotion/PromotionLua.h"

void BindPromoteUIManagerLua(Engine::Lua::LuaEnv& env) {
  using MoreGame::PromoteUIManager;
  // isMoreGameCanShow is a method in C++ but a property in Lua, so scripts read it without calling
  // it.
  Engine::Lua::ClassBinder<PromoteUIManager>(env, "MoreGame.PromoteUIManager")
      .StaticProperty("isMoreGameCanShow",
                      [] {
                        Engine::Lua::RequireRuntime();
                        return PromoteUIManager::isMoreGameCanShow();
                      })
      .Function("ShowAds",
                [](TAVRO::QVAdUtils::ChartboostLevel location) {
                  Engine::Lua::RequireRuntime();
                  PromoteUIManager::ShowAds(location);
                })
      .Function("ShowInterstitial",
                [] {
                  Engine::Lua::RequireRuntime();
                  return PromoteUIManager::ShowInterstitial();
                })
      .Function("InitCallback", &PromoteUIManager::InitCallback)
      .StaticField("showCount", &PromoteUIManager::showCount)
      .StaticField("isBannerShow", &PromoteUIManager::isBannerShow)
      .StaticField("isInterstitialShow", &PromoteUIManager::isInterstitialShow)
      .StaticField("isMoreGameShow", &PromoteUIManager::isMoreGameShow);
}
