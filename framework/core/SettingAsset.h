/*
 * Holds the container's switches, lists and texts as one asset. Every field has a default and is
 * listed again, under its stored name, in a table of member pointers, so storage and Lua share one
 * description. The two string getters compute their result from the current field values at each
 * call and keep no copy, so a changed field shows in the next result.
 */
#pragma once
// The container's configuration, shipped in the built-in resources.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/EnumNames.h"
#include "engine/core/SystemLanguage.h"
#include "framework/core/RuntimeDebugTypes.h"
#include "framework/helpers/keyValuePair.h"

// A field added here needs a FieldDef entry at the same place in SerialisedFields; without one it
// keeps its default and is neither stored nor seen by Lua.
class SettingAsset : public Engine::ScriptableObject {
  ARBO_TYPE(SettingAsset, Engine::ScriptableObject)
 public:
  enum class DeployTargetEnum : int { Oppo = 0, WebHtml = 1 };
  // Being a friend defined inside the class, this is found by an unqualified call through the
  // enum's enclosing class. A new target needs its pair here as well as its enumerator.
  friend constexpr auto EnumNamesOf(DeployTargetEnum) {
    using enum DeployTargetEnum;
    return Engine::EnumTable<DeployTargetEnum>({{Oppo, "Oppo"}, {WebHtml, "WebHtml"}});
  }

  // BaseUrl + "/" + RootFolder + "/" + BuildTime + "/".
  std::string GetBaseUrl() const;
  // Filing number, rights holder, publication number; then approval number,
  // publishing-service unit, operation number.
  std::string GetCopyRightString() const;

  // Serialised by name; the order is the asset's field order.
  Engine::SystemLanguage Language = Engine::SystemLanguage::English;
  bool isSingleGameApp = false;
  bool isLoadFromAssetBundle = false;
  std::string GameName = "GameTemplate";
  std::string MainAppName = "ArboContainer";
  bool isUseProductionServerInDebug = false;
  std::vector<std::string> nativeInstallGame;
  bool IsNeedHotFix = true;
  bool IsRealtimeHotFix = false;
  bool IsStaging = true;
  bool IsEducationalApp = false;
  bool IsUsingServer = false;
  bool IsClearCache = false;
  std::vector<keyValuePair> PromoteGames;
  bool IsLogEnabled = false;
  std::vector<CommandPosEnum> CommandPostions;
  bool IsParentControlEnable = false;
  bool showHealthNotice = false;
  bool showTavroGameCode = false;
  // The digits don't follow the printed order: GetCopyRightString writes code6, code3 and code2 on
  // the first line, then code1, code4 and code5 on the second.
  std::string code1 = "新广出审【0000】9999号";
  std::string code2 = "ISBN 999-9-999-9999-9";
  std::string code3 = "著作权人：示例科技有限公司";
  std::string code4 = "出版服务单位：示例出版有限公司";
  std::string code5 = "川网文〔999〕999-999号";
  std::string code6 = "文网游备字〔999〕Ｍ-CSG 999号";
  // GetBaseUrl adds a slash after each of these three parts, so they should carry none of their
  // own: "a", "b" and "c" give "a/b/c/", while "a/" as the first gives "a//b/c/".
  std::string BaseUrl;
  std::string RootFolder;
  std::string BuildTime;
  DeployTargetEnum DeployTarget = DeployTargetEnum::Oppo;
  bool IsKeepDataArboWebFile = false;
  bool IsKeepCodeArboWebFile = false;
  std::vector<std::string> AdIds;

  // The fields above, in their order: what the asset stores and what Lua reads and writes.
  static constexpr auto SerialisedFields() {
    using S = SettingAsset;
    using Engine::FieldDef;
    // The entries point to members of different types, so they sit in a tuple and not in an array.
    // The quoted names are the keys of stored data and scripts: renaming a member is harmless,
    // renaming its key is not.
    return std::tuple{
        FieldDef{"Language", &S::Language},
        FieldDef{"isSingleGameApp", &S::isSingleGameApp},
        FieldDef{"isLoadFromAssetBundle", &S::isLoadFromAssetBundle},
        FieldDef{"GameName", &S::GameName},
        FieldDef{"MainAppName", &S::MainAppName},
        FieldDef{"isUseProductionServerInDebug", &S::isUseProductionServerInDebug},
        FieldDef{"nativeInstallGame", &S::nativeInstallGame},
        FieldDef{"IsNeedHotFix", &S::IsNeedHotFix},
        FieldDef{"IsRealtimeHotFix", &S::IsRealtimeHotFix},
        FieldDef{"IsStaging", &S::IsStaging},
        FieldDef{"IsEducationalApp", &S::IsEducationalApp},
        FieldDef{"IsUsingServer", &S::IsUsingServer},
        FieldDef{"IsClearCache", &S::IsClearCache},
        FieldDef{"PromoteGames", &S::PromoteGames},
        FieldDef{"IsLogEnabled", &S::IsLogEnabled},
        FieldDef{"CommandPostions", &S::CommandPostions},
        FieldDef{"IsParentControlEnable", &S::IsParentControlEnable},
        FieldDef{"showHealthNotice", &S::showHealthNotice},
        FieldDef{"showTavroGameCode", &S::showTavroGameCode},
        FieldDef{"code1", &S::code1},
        FieldDef{"code2", &S::code2},
        FieldDef{"code3", &S::code3},
        FieldDef{"code4", &S::code4},
        FieldDef{"code5", &S::code5},
        FieldDef{"code6", &S::code6},
        FieldDef{"BaseUrl", &S::BaseUrl},
        FieldDef{"RootFolder", &S::RootFolder},
        FieldDef{"BuildTime", &S::BuildTime},
        FieldDef{"DeployTarget", &S::DeployTarget},
        FieldDef{"IsKeepDataArboWebFile", &S::IsKeepDataArboWebFile},
        FieldDef{"IsKeepCodeArboWebFile", &S::IsKeepCodeArboWebFile},
        FieldDef{"AdIds", &S::AdIds}};
  }
};
