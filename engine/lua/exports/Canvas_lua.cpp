/*
 * Gives Lua the canvas, its scaler and the canvas group, with the render mode enum. Of the
 * properties bound here scaleFactor alone has a setter; ForceUpdateCanvases is called on the class
 * and goes through LiveCall.
 */
#include "engine/lua/LuaEnum.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/lua/exports/UiExports.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Lua {

void BindCanvasLua(LuaEnv& env) {
  BindEnum<RenderMode>(env, "Engine.RenderMode");
  ClassBinder<Canvas>(env, "Engine.Canvas")
      .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
      .Property("isRootCanvas", &Canvas::isRootCanvas)
      .Property("rootCanvas", &Canvas::rootCanvas)
      .Property("renderOrder", &Canvas::renderOrder)
      .Function("ForceUpdateCanvases", &LiveCall<&Canvas::ForceUpdateCanvases>::Call);
  // Makes the class known by name; no members are added here.
  ClassBinder<CanvasGroup>(env, "Engine.CanvasGroup");
  // Both enums are bound inside the scaler's class, unlike RenderMode, which has its own full
  // name.
  ClassBinder<CanvasScaler>(env, "Engine.UI.CanvasScaler")
      .Enum<CanvasScaler::ScaleMode>("ScaleMode")
      .Enum<CanvasScaler::ScreenMatchMode>("ScreenMatchMode")
      .Method("Handle", &CanvasScaler::Handle);
}

}  // namespace Engine::Lua
