/*
 * Registers the GameState enum, two state records and LocalGameStateInfo with the Lua environment.
 * Entries bind a C++ member directly or go through a lambda where an enum crosses as an int or a
 * download routine has to be started on a behaviour. Picture lookups pass through a helper that
 * picks the overload by the type of the Lua argument.
 */
#include "content/catalogue/LocalGameStateInfo.h"

#include <memory>
#include <string>

#include "content/ContentLua.h"
#include "content/paths/JsonRecord_lua.h"
#include "engine/lua/LuaValue.h"

namespace {

using namespace MainApp;
using Engine::Lua::LuaValue;

// Gives the picture overloads, whose results differ in type, one common return type by passing the
// result over the Lua stack.
template <class T>
LuaValue ToLua(lua_State* L, const T& value) {
  Engine::Lua::LuaStack<T>::Push(L, value);
  LuaValue out = LuaValue::FromStack(L, -1);
  // Popped only after the read, as index -1 is the value just pushed; the caller's stack keeps its
  // height.
  lua_pop(L, 1);
  return out;
}

// GetAdPicTexture(game, subType) answers a list (or nil), GetAdPicTexture(game, sortNo) one picture.
LuaValue AdPicTexture(const LocalGameStateInfo& self, lua_State* L, const std::string& gameName, const LuaValue& which) {
  if (which.IsNumber()) return ToLua(L, self.GetAdPicTexture(gameName, static_cast<int>(which.AsInt())));
  if (which.IsString()) return ToLua(L, self.GetAdPicTexture(gameName, which.AsString()));
  // A nil, boolean or table selector ends here as an exception, not as an empty result.
  throw std::invalid_argument(std::string("a subtype or a position expected, got ") + which.TypeName());
}

}  // namespace

void BindLocalGameStateInfoLua(Engine::Lua::LuaEnv& env) {
  using JsonRecordLua::BindRecord;
  Engine::Lua::BindEnum<GameState>(env, "MainApp.GameState");
  BindRecord<MainAppStateInfo>(env, "MainApp.MainAppStateInfo");

  using G = GameStateInfo;
  // SetGameState casts the int as it comes, so a script has to pass the number of a GameState
  // value.
  BindRecord<G>(env, "MainApp.GameStateInfo")
      .InstanceEvent("OnGameStateChangeCallback", &G::OnGameStateChangeCallback)
      .InstanceEvent("OnIconDownloadCallback", &G::OnIconDownloadCallback)
      .InstanceEvent("OnAdPicDownloadCallback", &G::OnAdPicDownloadCallback)
      .Method("GetGameState", [](const G& self) { return static_cast<int>(self.GetGameState()); })
      .Method("SetGameState", [](G& self, int state) { self.SetGameState(static_cast<GameState>(state)); })
      .Method("GetIcon", &G::GetIcon)
      .Method("DownloadIcon",
              [](G& self, Engine::MonoBehaviour* behaviour) { LuaRoutineHost(behaviour).StartCoroutine(self.DownloadIcon()); })
      .Method("DownloadAdPic", [](G& self, Engine::MonoBehaviour* behaviour) {
        LuaRoutineHost(behaviour).StartCoroutine(self.DownloadAdPic());
      });

  using L = LocalGameStateInfo;
  BindRecord<L>(env, "MainApp.LocalGameStateInfo")
      .StaticProperty("Instance", &L::Instance)
      .Function("Load", &L::Load)
      .InstanceEvent("OnBannerDownloadCallback", &L::OnBannerDownloadCallback)
      .Method("Save", &L::Save)
      .Method("GetGameList", &L::GetGameList)
      .Method("GetGameStateInfo", &L::GetGameStateInfo)
      .Method("GetBannerInfo", &L::GetBannerInfo)
      .Method("GetBannerTexture", &L::GetBannerTexture)
      .Method("GetAdPicTexture", &AdPicTexture)
      .Method("DownloadBanner", [](L& self, Engine::MonoBehaviour* behaviour) {
        LuaRoutineHost(behaviour).StartCoroutine(self.DownloadBanner());
      });
}
