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

  // The registered fields come to Lua as fields; vectors are copies: assign the whole list back to change one.
  using S = SettingAsset;
  ClassBinder<S>(env, "SettingAsset")
      .Enum<S::DeployTargetEnum>("DeployTargetEnum")
      .Method("GetBaseUrl", &S::GetBaseUrl)
      .Method("GetCopyRightString", &S::GetCopyRightString);

  ClassBinder<SettingReader>(env, "SettingReader").StaticProperty("ScriptableObject", &SettingReader::ScriptableObject);
}
