/*
 * Exposes the drawable UI components to Lua: images, raw images, text, masks and their shared
 * Graphic base. GraphicFields walks a class's serialised field list and makes a property of each
 * entry whose setter also calls SetAllDirty, so a script's change shows up without a further call.
 * Members that need their own setter, such as color and material, are bound by hand.
 */
#include "engine/lua/LuaEnum.h"
#include "engine/lua/exports/UiExports.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine::Lua {

namespace {

// A field whose change from Lua marks the graphic for drawing (and its layout) again.
template <class T>
void GraphicFields(ClassBinder<T>& binder) {
  // std::apply unpacks the tuple from SerialisedFields, and the fold over the comma operator calls
  // Property once per entry, in list order. The lambdas capture the member pointer by value
  // because f is just a parameter of the enclosing lambda and is gone when Lua later uses the
  // property.
  std::apply(
      [&binder](const auto&... f) {
        (binder.Property(
             f.name, [member = f.member](const T& self) { return self.*member; },
             [member = f.member](T& self, std::remove_cvref_t<decltype(std::declval<T&>().*(f.member))> value) {
               // The value is stored before the graphic is marked, so whatever reacts to
               // SetAllDirty already sees the new one. Assigning an equal value marks it as well,
               // since nothing is compared.
               self.*member = std::move(value);
               self.SetAllDirty();
             }),
         ...);
      },
      T::SerialisedFields());
}

}  // namespace

void BindGraphicLua(LuaEnv& env) {
  ClassBinder<UIBehaviour>(env, "Engine.EventSystems.UIBehaviour")
      .Method("IsActive", &UIBehaviour::IsActive)
      .Property("rectTransform", &UIBehaviour::rectTransform);
  // color and material read the member directly but write through SetColor and SetMaterial. The
  // separate dirty calls let a script limit the update to layout, vertices or material.
  ClassBinder<Graphic>(env, "Engine.UI.Graphic")
      .Property("color", [](const Graphic& g) { return g.color; }, &Graphic::SetColor)
      .Property("canvas", &Graphic::canvas)
      .Property("depth", &Graphic::depth)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .Method("CrossFadeColor", &Graphic::CrossFadeColor)
      .Method("CrossFadeAlpha", &Graphic::CrossFadeAlpha)
      .Property("material", [](const Graphic& g) { return g.material; }, &Graphic::SetMaterial)
      .Property("mainTexture", &Graphic::mainTexture)
      .Method("SetNativeSize", &Graphic::SetNativeSize)
      .Method("GetPixelAdjustedRect", &Graphic::GetPixelAdjustedRect);

  // The binder gets a name here because GraphicFields takes it by reference, and more entries are
  // chained to it afterwards.
  ClassBinder<Image> image(env, "Engine.UI.Image");
  GraphicFields(image);
  image.Enum<Image::Type>("Type")
      .Enum<Image::FillMethod>("FillMethod")
      .Property("overrideSprite", [](const Image& i) { return i.overrideSprite(); }, &Image::SetOverrideSprite)
      .Property("hasBorder", &Image::hasBorder)
      .Property("pixelsPerUnit", &Image::pixelsPerUnit)
      .Property("preferredWidth", &Image::preferredWidth)
      .Property("preferredHeight", &Image::preferredHeight);

  ClassBinder<RawImage> raw(env, "Engine.UI.RawImage");
  GraphicFields(raw);

  BindEnum<FontStyle>(env, "Engine.FontStyle");
  BindEnum<HorizontalWrapMode>(env, "Engine.HorizontalWrapMode");
  BindEnum<VerticalWrapMode>(env, "Engine.VerticalWrapMode");
  ClassBinder<Font>(env, "Engine.Font")
      .Property("familyName", &Font::familyName)
      .Function("System", [](const std::string& family) { return Font::System(family); });
  // The preferred sizes have getters alone.
  ClassBinder<Text> text(env, "Engine.UI.Text");
  GraphicFields(text);
  text.Property("preferredWidth", &Text::preferredWidth).Property("preferredHeight", &Text::preferredHeight);
  ClassBinder<RectMask2D>(env, "Engine.UI.RectMask2D").Property("canvasRect", &RectMask2D::canvasRect);
  ClassBinder<Mask>(env, "Engine.UI.Mask").Property("graphic", &Mask::graphic).Method("MaskEnabled", &Mask::MaskEnabled);
}

}  // namespace Engine::Lua
