#include "engine/storage/PlayerPrefs.h"

#include <optional>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// The store needs only the app folders, not a running engine, so these calls
// are bound as they are; a missing default is the C++ one.
void BindPlayerPrefsLua(LuaEnv& env) {
  using P = PlayerPrefs;
  ClassBinder<P>(env, "Engine.PlayerPrefs")
      .Function("GetInt", [](const std::string& key, std::optional<int> d) { return P::GetInt(key, d.value_or(0)); })
      .Function("SetInt", &P::SetInt)
      .Function("GetFloat",
                [](const std::string& key, std::optional<float> d) { return P::GetFloat(key, d.value_or(0.0f)); })
      .Function("SetFloat", &P::SetFloat)
      .Function("GetString", [](const std::string& key, std::optional<std::string> d) {
        return P::GetString(key, d.value_or(std::string()));
      })
      .Function("SetString", &P::SetString)
      .Function("HasKey", &P::HasKey)
      .Function("DeleteKey", &P::DeleteKey)
      .Function("DeleteAll", &P::DeleteAll)
      .Function("Save", &P::Save);
}

}  // namespace Engine::Lua
