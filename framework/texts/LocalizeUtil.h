#pragma once
// The language as a lower-case name, decided once and written into the settings asset.
#include <optional>
#include <string>

#include "engine/core/PerRun.h"

class LocalizeUtil {
 public:
  // None until decided.
  static inline Engine::PerRun<std::optional<std::string>> currentLanguage;

  static void SetLanuage();
  static std::string GetLanguage();
  static bool IsChinese();
};
