/*
 * Lets Lua scripts make, read and edit picture descriptions: the trim record, the sprite record
 * and the data asset that holds them.
 */
#include "framework/dynamic/DynamicAssetData.h"

#include <memory>

#include "engine/lua/ClassBinder.h"
#include "framework/FrameworkLua.h"

void BindDynamicAssetDataLua(Engine::Lua::LuaEnv& env) {
  // The factory returns a shared_ptr, the form in which a data asset holds its trimInfo and
  // sprites, so script and asset can own one record together.
  Engine::Lua::ClassBinder<TrimInfo>(env, "TrimInfo")
      .Constructor([] { return std::make_shared<TrimInfo>(); })
      .Field("originWidth", &TrimInfo::originWidth)
      .Field("originHeight", &TrimInfo::originHeight)
      .Field("trimRect", &TrimInfo::trimRect)
      .Method("GetCenterOffset", &TrimInfo::GetCenterOffset);

  using S = SpriteInfo;
  // Setting isDirty on a record that a DynamicAsset shows makes its Steady answer false, so its
  // next Update with autoLoad on goes through the full load.
  Engine::Lua::ClassBinder<S>(env, "SpriteInfo")
      .Constructor([] { return std::make_shared<S>(); })
      .Field("name", &S::name)
      .Field("rect", &S::rect)
      .Field("border", &S::border)
      .Field("pivot", &S::pivot)
      .Field("textureGUID", &S::textureGUID)
      .Field("originalName", &S::originalName)
      .Field("alignment", &S::alignment)
      .Field("sprite", &S::sprite)
      .Field("texture", &S::texture)
      .Field("isDirty", &S::isDirty)
      .Method("CreateSprite", &S::CreateSprite);

  using D = DynamicAssetData;
  using Texture = std::shared_ptr<Engine::Texture2D>;
  using Info = std::shared_ptr<SpriteInfo>;
  // GetSprite and Remove are overloaded in C++, so a plain member pointer would be ambiguous; each
  // lambda picks one overload by its parameter types.
  Engine::Lua::ClassBinder<D>(env, "DynamicAssetData")
      .Constructor([] { return std::make_shared<D>(); })
      .Property("Count", &D::Count)
      .Property("IsTrimValid", &D::IsTrimValid)
      .Method("Contains", &D::Contains)
      .Method("GetSpriteInfo", &D::GetSpriteInfo)
      .Method("GetListOfSprites", &D::GetListOfSprites)
      // The first argument's kind chooses: a name or a record.
      .Method("GetSprite", [](D& d, const std::string& name, const Texture& texture) { return d.GetSprite(name, texture); })
      .Method("GetSprite", [](D& d, const Info& info, const Texture& texture) { return d.GetSprite(info, texture); })
      .Method("RectAt", &D::RectAt)
      .Method("Remove", [](D& d, const Info& selected) { d.Remove(selected); })
      .Method("Remove", [](D& d, const D::SpriteList& selected) { d.Remove(selected); })
      .Method("Add", &D::Add);
}
