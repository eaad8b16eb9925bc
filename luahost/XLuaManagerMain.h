#pragma once
// The container's Lua host: the container's own scripts, for the whole run.
#include <optional>
#include <string>

#include "engine/core/PerRun.h"

#include "luahost/XLuaBaseManager.h"

class XLuaManagerMain : public XLuaBaseManager<XLuaManagerMain> {
  ARBO_TYPE(XLuaManagerMain, Engine::MonoBehaviour)
 public:
  // Where the container's scripts lie in its content (Lua may change it).
  static inline Engine::PerRun<std::string> containerPathFolder{"Assets/MainApp/LuaScripts/"};

  // The script of module `filepath` (dots as folders): the built-in
  // "LuaScripts/<path>.lua", then the main app's content at
  // containerPathFolder + "<path>.lua.txt", then "<path>.lua.txt". filepath is
  // left as the path for a built-in script, else as "<path>.lua.txt".
  static std::optional<std::string> CustomLoader(std::string& filepath);

 protected:
  Engine::Lua::LuaEnv::Loader GetCustomLoader() override;
};

extern template class XLuaBaseManager<XLuaManagerMain>;
