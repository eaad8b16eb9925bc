#pragma once
#include <vector>

namespace ArboBench {

struct Target {
  const char* label;
  const char* measured;  // benchmark names as reported
  const char* baseline;
  double limit;
};

inline const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"frame with 10,000 per-frame hooks / plain loop", "BM_FrameWith10kUpdates", "BM_PlainVirtualLoop10k", 3.0},
      {"exported static call / raw C API call", "BM_LuaExportedStaticCall", "BM_LuaRawCFunctionCall", 1.5},
      {"C++ into Lua function / raw lua_pcall", "BM_CallLuaFunction", "BM_CallLuaFunctionRaw", 1.5},
      {"instantiate 1,000-object template / parse its JSON", "BM_Instantiate1000", "BM_ParseTemplateJson1000", 3.0},
  };
  return targets;
}

}  // namespace ArboBench
