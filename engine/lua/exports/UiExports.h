#pragma once
// The UI's Lua surface, one binder per concern (engine/ui and its folders);
// BindUiLua (EngineExports.h) runs them base classes first.
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/ClassBinder.h"

namespace Engine::Lua {

class LuaEnv;

void BindCanvasLua(LuaEnv& env);       // CS.Engine.Canvas, RenderMode, CanvasGroup; CS.Engine.UI.CanvasScaler
void BindGraphicLua(LuaEnv& env);      // CS.Engine.EventSystems.UIBehaviour; CS.Engine.UI.Graphic, RectMask2D, Mask
void BindLayoutLua(LuaEnv& env);       // CS.Engine.TextAnchor, RectOffset; CS.Engine.UI layout components and helpers
void BindEventSystemLua(LuaEnv& env);  // CS.Engine.Events.SerialisedEvent; CS.Engine.EventSystems.*; GraphicRaycaster
void BindControlsLua(LuaEnv& env);     // CS.Engine.UI.Selectable, Button, Toggle, ToggleGroup, Slider, ScrollRect

// A field whose change Lua makes is followed by the component's SetDirty(), as
// layout components need.
template <class T, class C, class V>
void DirtyField(ClassBinder<T>& binder, const char* name, V C::*member) {
  binder.Property(name, [member](const T& self) -> V { return self.*member; },
                  [member](T& self, V value) {
                    self.*member = std::move(value);
                    self.SetDirty();
                  });
}
// Every serialised field of T so.
template <class T>
void DirtyFields(ClassBinder<T>& binder) {
  std::apply([&binder](const auto&... f) { (DirtyField(binder, f.name, f.member), ...); }, T::SerialisedFields());
}

}  // namespace Engine::Lua
