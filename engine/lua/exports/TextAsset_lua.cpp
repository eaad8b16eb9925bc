#include "engine/assets/TextAsset.h"

#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindTextAssetLua(LuaEnv& env) {
  ClassBinder<TextAsset>(env, "Engine.TextAsset")
      .Property("text", &TextAsset::text)
      // A Lua string holds any bytes, so binary data reads back exactly as stored.
      .Property("bytes", [](const TextAsset& asset) {
        const auto& bytes = asset.bytes();
        return std::string(bytes.begin(), bytes.end());
      });
}

}  // namespace Engine::Lua
