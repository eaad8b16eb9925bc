/*
 * Exposes the asset loading facade to Lua as a table of static functions, with several C++
 * overloads sharing one Lua name. Most calls are thin lambdas that fix which C++ overload runs;
 * the helpers above the binding function cover what a plain signature can't express: an optional
 * retry prompt, raw bytes, and two argument shapes of the same length. Loaders go straight to the
 * facade and keep no state here, while the load pattern and folder settings are the facade's own
 * statics, shared with C++ callers.
 */
#include "content/packages/ResourcesManager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/ContentLua.h"
#include "content/packages/ILoadPattern_lua.h"
#include "engine/core/Object.h"
#include "engine/lua/ClassBinder.h"

namespace {

using Engine::TypeInfo;
using Engine::Lua::LuaStack;
using RM = ResourcesManager;
using OptionalRetry = std::optional<RM::OnClickRetry>;

// Turns a prompt left out in Lua into an empty std::function, so the facade gets one form for "no
// prompt" and can test it as a bool. The optional is taken by value and moved from, which avoids
// copying the Lua callback.
RM::OnClickRetry RetryOf(OptionalRetry retry) { return std::move(retry).value_or(RM::OnClickRetry()); }

// Bytes travel as a Lua string, which holds any byte.
std::optional<std::string> BytesOf(const std::string& file_name) {
  // A failed read and an empty file stay distinct: the first gives no value, the second an empty
  // string. Scripts should test for nil, not for length.
  std::optional<std::vector<uint8_t>> bytes = RM::LoadByteFile(file_name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// (type, assetName[, onClickRetry]) or (assetName[, onClickRetry]): both take two
// arguments, so a text in second place tells the typed form.
RM::ObjectPromise RelativePathPromise(lua_State* L) {
  // lua_type looks at the actual type without converting, so a number in second place doesn't
  // count as text. ("Text", "ui/a") takes the typed form, while ("ui/a", callback) and a lone
  // "ui/a" take the untyped one. The prompt's index follows from that choice: 3 when typed, 2 when
  // not.
  if (lua_type(L, 2) == LUA_TSTRING)
    return RM::LoadByRelativePathPromise(LuaStack<const TypeInfo*>::Get(L, 1), LuaStack<std::string>::Get(L, 2),
                                         RetryOf(LuaStack<OptionalRetry>::Get(L, 3)));
  return RM::LoadByRelativePathPromise(LuaStack<std::string>::Get(L, 1), RetryOf(LuaStack<OptionalRetry>::Get(L, 2)));
}

}  // namespace

// Types are a registered type's name or an exported class (typeof(CS.Engine.TextAsset));
// an unknown one loads nothing. Promises are CS.Engine.Promise / CS.Engine.ListPromise.
void BindResourcesManagerLua(Engine::Lua::LuaEnv& env) {
  // Statics given by address refer to the facade's own storage, so the strings must stay at that
  // address while the environment uses them. Those given through a lambda return a copy, and the
  // two directories bound that way have no setter. Overloads under one name differ in argument
  // count, except where one function sorts out the stack itself.
  Engine::Lua::ClassBinder<RM>(env, "ResourcesManager")
      .StaticProperty("LoadPattern", [] { return LuaLoadPattern{RM::LoadPattern}; },
                      [](LuaLoadPattern p) { RM::LoadPattern = std::move(p.pattern); })
      .StaticProperty("RESOURCES_LOCAL_DIRECTORY", [] { return RM::RESOURCES_LOCAL_DIRECTORY.Value(); })
      .StaticField("GAME_FOLDER", &RM::GAME_FOLDER.Value())
      .StaticField("SUBGAME_RESOURCES_DIRECTORY", &RM::SUBGAME_RESOURCES_DIRECTORY.Value())
      .StaticField("MAINGAME_RESOURCES_DIRECTORY", &RM::MAINGAME_RESOURCES_DIRECTORY.Value())
      .StaticProperty("CONTAINER_RESOURCES_DIRECTORY", [] { return RM::CONTAINER_RESOURCES_DIRECTORY; })
      .Function("SetGameFolderName", &RM::SetGameFolderName)
      // Load(asset), Load(asset, isMainApp): the generic rule over any object; Load(type, asset, isMainApp) typed.
      .Function("Load", [](const std::string& asset) { return RM::Load(asset); })
      .Function("Load", [](const std::string& asset, bool isMainApp) { return RM::Load<Engine::Object>(asset, isMainApp); })
      .Function("Load", [](const TypeInfo* type, const std::string& asset, bool isMainApp) {
        // Three arguments reach the typed rule, whose fallback to the main app differs from the
        // two-argument form, so adding a type can change which asset is found.
        return RM::Load(type, asset, isMainApp);
      })
      .Function("LoadByRelativePath", [](const std::string& assetName) { return RM::LoadByRelativePath(assetName); })
      .Function("LoadByRelativePath", [](const TypeInfo* type, const std::string& assetName) {
        return RM::LoadByRelativePath(type, assetName);
      })
      .Function("LoadMainAppResource", [](const std::string& assetName) { return RM::LoadMainAppResource(assetName); })
      .Function("LoadMainAppResource", [](const TypeInfo* type, const std::string& assetName) {
        return RM::LoadMainAppResource(type, assetName);
      })
      .Function("LoadContainerResource", [](const std::string& assetName) { return RM::LoadContainerResource(assetName); })
      .Function("LoadContainerResource", [](const TypeInfo* type, const std::string& assetName) {
        return RM::LoadContainerResource(type, assetName);
      })
      .Function("LoadPromise",
                [](const TypeInfo* type, const std::string& asset, bool isMainApp, OptionalRetry onClickRetry) {
                  return RM::LoadPromise(type, asset, isMainApp, RetryOf(std::move(onClickRetry)));
                })
      .Function("LoadByRelativePathPromise", &RelativePathPromise)
      .Function("LoadMainAppResourcePromise", &RM::LoadMainAppResourcePromise)
      .Function("LoadByRelativePathPromiseAll", &RM::LoadByRelativePathPromiseAll)
      .Function("LoadResources", [](const TypeInfo* type, const std::string& asset) { return RM::LoadResources(type, asset); })
      .Function("LoadTextFile", &RM::LoadTextFile)
      .Function("LoadByteFile", &BytesOf);
}
