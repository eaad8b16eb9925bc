#pragma once
// Languages a device can report. Settings assets store them as these integers,
// so values are only ever appended.
#include <string>

#include "engine/core/EnumNames.h"

namespace Engine {

enum class SystemLanguage : int {
  Unknown = 0, English, Chinese, ChineseSimplified, ChineseTraditional,
  Arabic, Czech, Danish, Dutch, Finnish, French, German, Greek, Hebrew, Hungarian, Indonesian,
  Italian, Japanese, Korean, Norwegian, Polish, Portuguese, Romanian, Russian, Slovak, Spanish,
  Swedish, Thai, Turkish, Ukrainian, Vietnamese
};

constexpr auto EnumNamesOf(SystemLanguage) {
  using enum SystemLanguage;
  return EnumTable<SystemLanguage>({
      {Unknown, "Unknown"}, {English, "English"}, {Chinese, "Chinese"},
      {ChineseSimplified, "ChineseSimplified"}, {ChineseTraditional, "ChineseTraditional"},
      {Arabic, "Arabic"}, {Czech, "Czech"}, {Danish, "Danish"}, {Dutch, "Dutch"}, {Finnish, "Finnish"},
      {French, "French"}, {German, "German"}, {Greek, "Greek"}, {Hebrew, "Hebrew"},
      {Hungarian, "Hungarian"}, {Indonesian, "Indonesian"}, {Italian, "Italian"}, {Japanese, "Japanese"},
      {Korean, "Korean"}, {Norwegian, "Norwegian"}, {Polish, "Polish"}, {Portuguese, "Portuguese"},
      {Romanian, "Romanian"}, {Russian, "Russian"}, {Slovak, "Slovak"}, {Spanish, "Spanish"},
      {Swedish, "Swedish"}, {Thai, "Thai"}, {Turkish, "Turkish"}, {Ukrainian, "Ukrainian"},
      {Vietnamese, "Vietnamese"}});
}

// The language's name as scripts and requests see it ("English", "ChineseSimplified").
inline std::string SystemLanguageName(SystemLanguage language) {
  const char* name = EnumNames<SystemLanguage>::Find(language);
  return name ? name : "Unknown";
}

}  // namespace Engine
