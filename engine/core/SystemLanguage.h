#pragma once
// Languages a device can report. Settings assets store them as these integers,
// so values are only ever appended.
#include <array>
#include <string>

namespace Engine {

enum class SystemLanguage : int {
  Unknown = 0, English, Chinese, ChineseSimplified, ChineseTraditional,
  Arabic, Czech, Danish, Dutch, Finnish, French, German, Greek, Hebrew, Hungarian, Indonesian,
  Italian, Japanese, Korean, Norwegian, Polish, Portuguese, Romanian, Russian, Slovak, Spanish,
  Swedish, Thai, Turkish, Ukrainian, Vietnamese
};

// The language's name as scripts and requests see it ("English", "ChineseSimplified").
inline std::string SystemLanguageName(SystemLanguage language) {
  static const std::array<const char*, 31> kNames = {
      "Unknown", "English", "Chinese", "ChineseSimplified", "ChineseTraditional",
      "Arabic", "Czech", "Danish", "Dutch", "Finnish", "French", "German", "Greek", "Hebrew",
      "Hungarian", "Indonesian", "Italian", "Japanese", "Korean", "Norwegian", "Polish",
      "Portuguese", "Romanian", "Russian", "Slovak", "Spanish", "Swedish", "Thai", "Turkish",
      "Ukrainian", "Vietnamese"};
  auto index = static_cast<size_t>(language);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

}  // namespace Engine
