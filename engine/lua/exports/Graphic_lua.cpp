#include "engine/lua/exports/UiExports.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace Engine::Lua {

void BindGraphicLua(LuaEnv& env) {
  ClassBinder<UIBehaviour>(env, "Engine.EventSystems.UIBehaviour")
      .Method("IsActive", &UIBehaviour::IsActive)
      .Property("rectTransform", &UIBehaviour::rectTransform);
  ClassBinder<Graphic>(env, "Engine.UI.Graphic")
      .Property("color", [](const Graphic& g) { return g.color; }, &Graphic::SetColor)
      .Property("canvas", &Graphic::canvas)
      .Property("depth", &Graphic::depth)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .Method("CrossFadeColor", &Graphic::CrossFadeColor)
      .Method("CrossFadeAlpha", &Graphic::CrossFadeAlpha);
  ClassBinder<RectMask2D>(env, "Engine.UI.RectMask2D").Property("canvasRect", &RectMask2D::canvasRect);
  ClassBinder<Mask>(env, "Engine.UI.Mask").Property("graphic", &Mask::graphic).Method("MaskEnabled", &Mask::MaskEnabled);
}

}  // namespace Engine::Lua
