#pragma once
// The start routine shared by the two launcher components: root object, load
// patterns, the main content launch, hot-fixes left ready by an earlier run, the
// main app's first template, the log switch and the hidden commands. The Lua
// steps (the background tasks' executor, the console's Lua runners) run only
// for a launcher that hosts the container's scripts.
#include <functional>

#include "engine/routine/Routine.h"

namespace GameLaunchRoutine {

struct Options {
  bool withLua = false;
  // The two promotion steps, run where the routine reaches them when set.
  std::function<void()> promotionLogStep;
  std::function<void()> promotionCallbackStep;
};

Engine::Routine Run(Options options);

// Slots of the promotion steps, filled by the layer that owns them.
inline std::function<void()> PromotionLogStepSlot;
inline std::function<void()> PromotionCallbackStepSlot;

}  // namespace GameLaunchRoutine
