#include "framework/texts/LocalizeUtil.h"

#include "engine/core/Application.h"
#include "engine/core/SystemLanguage.h"
#include "framework/core/SettingReader.h"
#include "framework/helpers/QVChannelUtils.h"
#include "framework/texts/AsciiLower.h"

namespace {

bool Undecided() { return !LocalizeUtil::currentLanguage || LocalizeUtil::currentLanguage->empty(); }

}  // namespace

// On Android outside the editor the channel decides; elsewhere the asset keeps
// its language. Without an asset the decision is used as it is.
void LocalizeUtil::SetLanuage() {
  SettingAsset* settings = SettingReader::ScriptableObject();
  Engine::SystemLanguage language = settings ? settings->Language : Engine::SystemLanguage::English;
  if (Engine::Application::platform() == "Android" && !Engine::Application::isEditor()) {
    language = TAVRO::QVChannelUtils::GetLanguageByChannel();
    if (settings) settings->Language = language;
  }
  currentLanguage = AsciiLower(Engine::SystemLanguageName(language));
}

std::string LocalizeUtil::GetLanguage() {
  if (Undecided()) SetLanuage();
  return *currentLanguage;
}

bool LocalizeUtil::IsChinese() {
  if (Undecided()) SetLanuage();
  return *currentLanguage == "chinese";
}
