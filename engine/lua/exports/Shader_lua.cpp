/*
 * Binds shader lookup by name and two read-only properties; the lookup calls RequireRuntime first,
 * while the properties read the Shader they are called on.
 */
#include "engine/render/Shader.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindShaderLua(LuaEnv& env) {
  ClassBinder<Shader>(env, "Engine.Shader")
      .Function("Find", [](const std::string& name) {
        RequireRuntime();
        return Shader::Find(name);
      })
      .Property("isSupported", &Shader::isSupported)
      .Property("renderQueue", &Shader::renderQueue);
}

}  // namespace Engine::Lua
