/*
 * Runs the shared launch routine as a coroutine with Lua on and both promotion steps; the options
 * are moved in, since the routine outlives Start.
 */
#include "luahost/GameLaunch.h"

#include <utility>

#include "luahost/GameLaunchRoutine.h"

const Engine::TypeInfo& GameLaunch::StaticType() {
  static const Engine::TypeInfo& type = Engine::TypeBuilder<GameLaunch>("GameLaunch").Done();
  return type;
}

void GameLaunch::Start() {
  GameLaunchRoutine::Options options;
  options.withLua = true;
  options.promotionLogStep = GameLaunchRoutine::PromotionLogStepSlot;
  options.promotionCallbackStep = GameLaunchRoutine::PromotionCallbackStepSlot;
  StartCoroutine(GameLaunchRoutine::Run(std::move(options)));
}
