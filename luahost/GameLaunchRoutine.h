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

// What the routine writes at error level as the settings set the log switch: a
// reminder of the switch (on, off), not a fault.
inline constexpr const char* kLogOnNotice = "SettingAsset中日志已开启，上线包请关闭！！";
inline constexpr const char* kLogOffNotice = "SettingAsset中日志已关闭，需要调试请打开！！";

// Slots of the promotion steps, filled by the layer that owns them.
inline std::function<void()> PromotionLogStepSlot;
inline std::function<void()> PromotionCallbackStepSlot;

}  // namespace GameLaunchRoutine
