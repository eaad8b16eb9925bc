#include "framework/core/SettingReader.h"

#include <optional>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindSettingReaderLua(Engine::Lua::LuaEnv& env) {
  using Engine::Lua::ClassBinder;
  ClassBinder<keyValuePair>(env, "keyValuePair")
      .Constructor([](std::optional<std::string> key, std::optional<std::string> value) {
        return keyValuePair(key.value_or(""), value.value_or(""));
      })
      .Field("key", &keyValuePair::key)
      .Field("value", &keyValuePair::value);

  // Vectors are copies: assign the whole list back to change one.
  using S = SettingAsset;
  ClassBinder<S>(env, "SettingAsset")
      .Enum<S::DeployTargetEnum>("DeployTargetEnum")
      .Method("GetBaseUrl", &S::GetBaseUrl)
      .Method("GetCopyRightString", &S::GetCopyRightString)
      .Field("Language", &S::Language)
      .Field("isSingleGameApp", &S::isSingleGameApp)
      .Field("isLoadFromAssetBundle", &S::isLoadFromAssetBundle)
      .Field("GameName", &S::GameName)
      .Field("MainAppName", &S::MainAppName)
      .Field("isUseProductionServerInDebug", &S::isUseProductionServerInDebug)
      .Field("nativeInstallGame", &S::nativeInstallGame)
      .Field("IsNeedHotFix", &S::IsNeedHotFix)
      .Field("IsRealtimeHotFix", &S::IsRealtimeHotFix)
      .Field("IsStaging", &S::IsStaging)
      .Field("IsEducationalApp", &S::IsEducationalApp)
      .Field("IsUsingServer", &S::IsUsingServer)
      .Field("IsClearCache", &S::IsClearCache)
      .Field("PromoteGames", &S::PromoteGames)
      .Field("IsLogEnabled", &S::IsLogEnabled)
      .Field("CommandPostions", &S::CommandPostions)
      .Field("IsParentControlEnable", &S::IsParentControlEnable)
      .Field("showHealthNotice", &S::showHealthNotice)
      .Field("showTavroGameCode", &S::showTavroGameCode)
      .Field("code1", &S::code1)
      .Field("code2", &S::code2)
      .Field("code3", &S::code3)
      .Field("code4", &S::code4)
      .Field("code5", &S::code5)
      .Field("code6", &S::code6)
      .Field("BaseUrl", &S::BaseUrl)
      .Field("RootFolder", &S::RootFolder)
      .Field("BuildTime", &S::BuildTime)
      .Field("DeployTarget", &S::DeployTarget)
      .Field("IsKeepDataArboWebFile", &S::IsKeepDataArboWebFile)
      .Field("IsKeepCodeArboWebFile", &S::IsKeepCodeArboWebFile)
      .Field("AdIds", &S::AdIds);

  ClassBinder<SettingReader>(env, "SettingReader").StaticProperty("ScriptableObject", &SettingReader::ScriptableObject);
}
