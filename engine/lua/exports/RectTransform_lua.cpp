#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindRectTransformLua(LuaEnv& env) {
  ClassBinder<RectTransform>(env, "Engine.RectTransform")
      .Property("rect", &RectTransform::rect)
      // A new array of the four corners instead of filling one the caller passes.
      .Method("GetWorldCorners", [](const RectTransform& t) {
        Vector3 corners[4];
        t.GetWorldCorners(corners);
        return std::vector<Vector3>(std::begin(corners), std::end(corners));
      });
}

}  // namespace Engine::Lua
