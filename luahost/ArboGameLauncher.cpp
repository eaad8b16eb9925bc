/*
 * Runs the shared launch routine as a coroutine with Lua off, passing the promotion log step and
 * leaving the callback step at its default.
 */
#include "luahost/ArboGameLauncher.h"

#include <utility>

#include "luahost/GameLaunchRoutine.h"

const Engine::TypeInfo& ArboGameLauncher::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<ArboGameLauncher>("ArboGameLauncher").Done();
  return type;
}

void ArboGameLauncher::Start() {
  GameLaunchRoutine::Options options;
  options.withLua = false;
  options.promotionLogStep = GameLaunchRoutine::PromotionLogStepSlot;
  StartCoroutine(GameLaunchRoutine::Run(std::move(options)));
}
