#pragma once
// Two-language texts: the word table (built-in text resource "words") in the
// language the channel prescribes, asked again at every lookup.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/PerRun.h"
#include "engine/core/SystemLanguage.h"
#include "framework/helpers/keyValuePair.h"
#include "framework/texts/WordPair.h"

namespace Engine {
class Font;
}

class I18N {
 public:
  // The key's text in the current language; "" (logged) for a key the table lacks.
  static std::string Get(const std::string& key);
  // The language of the last check; not asked again.
  static bool isChinese();
  // "Font/SourceHanSansSC-Bold" or "Font/simhei" from the built-in resources, after the language check.
  static std::shared_ptr<Engine::Font> Font(bool isBold);
  // A random promotion game whose key holds the channel's name; none when no key does.
  static std::optional<keyValuePair> GetRandomPromoteGame();

 private:
  // The first use of the class: the language, then the table.
  static void SetUp();
  // Reads the table again when the channel's language changed since the last check.
  static void CheckLanguage();
  static void ReadWordTable();
  // Filled from the settings asset while empty; in the asset's order.
  static const std::vector<std::pair<std::string, keyValuePair>>& mPromoteGamesDic();

  static inline Engine::PerRun<bool> sSetUp{false};
  static inline Engine::PerRun<std::unordered_map<std::string, WordPair>> mWordDic;
  static inline Engine::PerRun<Engine::SystemLanguage> mCurrentLang{Engine::SystemLanguage::English};
  static inline Engine::PerRun<std::vector<std::pair<std::string, keyValuePair>>> _promoteGamesDic;
};
