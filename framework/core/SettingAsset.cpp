#include "framework/core/SettingAsset.h"

const Engine::TypeInfo& SettingAsset::StaticType() {
  static const auto& t = Engine::TypeBuilder<SettingAsset>("SettingAsset")
                             .Field("Language", &SettingAsset::Language)
                             .Field("isSingleGameApp", &SettingAsset::isSingleGameApp)
                             .Field("isLoadFromAssetBundle", &SettingAsset::isLoadFromAssetBundle)
                             .Field("GameName", &SettingAsset::GameName)
                             .Field("MainAppName", &SettingAsset::MainAppName)
                             .Field("isUseProductionServerInDebug", &SettingAsset::isUseProductionServerInDebug)
                             .Field("nativeInstallGame", &SettingAsset::nativeInstallGame)
                             .Field("IsNeedHotFix", &SettingAsset::IsNeedHotFix)
                             .Field("IsRealtimeHotFix", &SettingAsset::IsRealtimeHotFix)
                             .Field("IsStaging", &SettingAsset::IsStaging)
                             .Field("IsEducationalApp", &SettingAsset::IsEducationalApp)
                             .Field("IsUsingServer", &SettingAsset::IsUsingServer)
                             .Field("IsClearCache", &SettingAsset::IsClearCache)
                             .Field("PromoteGames", &SettingAsset::PromoteGames)
                             .Field("IsLogEnabled", &SettingAsset::IsLogEnabled)
                             .Field("CommandPostions", &SettingAsset::CommandPostions)
                             .Field("IsParentControlEnable", &SettingAsset::IsParentControlEnable)
                             .Field("showHealthNotice", &SettingAsset::showHealthNotice)
                             .Field("showTavroGameCode", &SettingAsset::showTavroGameCode)
                             .Field("code1", &SettingAsset::code1)
                             .Field("code2", &SettingAsset::code2)
                             .Field("code3", &SettingAsset::code3)
                             .Field("code4", &SettingAsset::code4)
                             .Field("code5", &SettingAsset::code5)
                             .Field("code6", &SettingAsset::code6)
                             .Field("BaseUrl", &SettingAsset::BaseUrl)
                             .Field("RootFolder", &SettingAsset::RootFolder)
                             .Field("BuildTime", &SettingAsset::BuildTime)
                             .Field("DeployTarget", &SettingAsset::DeployTarget)
                             .Field("IsKeepDataArboWebFile", &SettingAsset::IsKeepDataArboWebFile)
                             .Field("IsKeepCodeArboWebFile", &SettingAsset::IsKeepCodeArboWebFile)
                             .Field("AdIds", &SettingAsset::AdIds)
                             .Done();
  return t;
}

std::string SettingAsset::GetBaseUrl() const { return BaseUrl + "/" + RootFolder + "/" + BuildTime + "/"; }

std::string SettingAsset::GetCopyRightString() const {
  return code6 + " " + code3 + " " + code2 + "\n" + code1 + " " + code4 + " " + code5;
}
