#include "engine/render/Camera.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindCameraLua(LuaEnv& env) {
  ClassBinder<Camera>(env, "Engine.Camera")
      .StaticProperty("main", &LiveCall<&Camera::main>::Call)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);
}

}  // namespace Engine::Lua
