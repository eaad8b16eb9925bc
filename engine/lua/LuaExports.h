#pragma once
// The process-wide list of Lua exports. Each layer adds the binders of its
// classes once at start (its wiring function); a Lua host installs them all
// into every environment it makes.
#include <functional>
#include <string>

namespace Engine::Lua {

class LuaEnv;

class LuaExports {
 public:
  using Binder = std::function<void(LuaEnv&)>;
  // A binder added again under the same name replaces the first.
  static void Add(const std::string& name, Binder binder);
  static bool Has(const std::string& name);
  // The engine basics (CS.Engine.*), then every added binder in the order added.
  static void InstallAll(LuaEnv& env);
};

}  // namespace Engine::Lua
