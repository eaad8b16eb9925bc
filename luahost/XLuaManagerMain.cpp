/*
 * Hosts the container's own Lua scripts, adding only a type and a module loader to the shared
 * base. The loader asks for built-in scripts first, so content cannot override a built-in module
 * of the same name.
 */
#include "luahost/XLuaManagerMain.h"

#include "luahost/XLuaBaseManager.inl"

const Engine::TypeInfo& XLuaManagerMain::StaticType() {
  static const auto& t = Engine::TypeBuilder<XLuaManagerMain>("XLuaManagerMain").Done();
  return t;
}

std::optional<std::string> XLuaManagerMain::CustomLoader(std::string& filepath) {
  using XLuaHost::ScriptSource;
  const std::string path = XLuaHost::ModulePath(filepath);
  const std::string file = path + ".lua.txt";
  const std::vector<XLuaHost::ScriptPlace> places = {
      {ScriptSource::BuiltIn, frameworkPathFolder + path + ".lua"},
      {ScriptSource::MainAppContent, containerPathFolder + file},
      {ScriptSource::MainAppContent, file},
  };
  XLuaHost::FoundScript found = XLuaHost::FindScript(places, file);
  // Index 0 is the built-in entry, so this test must change if the places are reordered. A script
  // found nowhere has index -1 and gets the ".lua.txt" path.
  filepath = found.place == 0 ? path : file;
  return found.text;
}

Engine::Lua::LuaEnv::Loader XLuaManagerMain::GetCustomLoader() {
  return [](std::string& path) { return CustomLoader(path); };
}

// After StaticType: the members name it.
template class XLuaBaseManager<XLuaManagerMain>;
