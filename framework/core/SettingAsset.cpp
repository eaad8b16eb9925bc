#include "framework/core/SettingAsset.h"

const Engine::TypeInfo& SettingAsset::StaticType() {
  static const auto& t = Engine::TypeBuilder<SettingAsset>("SettingAsset").Done();
  return t;
}

std::string SettingAsset::GetBaseUrl() const { return BaseUrl + "/" + RootFolder + "/" + BuildTime + "/"; }

std::string SettingAsset::GetCopyRightString() const {
  return code6 + " " + code3 + " " + code2 + "\n" + code1 + " " + code4 + " " + code5;
}
