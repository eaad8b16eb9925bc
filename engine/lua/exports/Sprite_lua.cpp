/*
 * Binds sprite creation from a texture, a rect and a pivot, plus two read-only properties, with
 * defaults filled in here for arguments a script leaves out.
 */
#include "engine/render/Sprite.h"

#include <memory>
#include <optional>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindSpriteLua(LuaEnv& env) {
  ClassBinder<Sprite>(env, "Engine.Sprite")
      .Function("Create", [](std::shared_ptr<Texture2D> texture, const Rect& rect, const Vector2& pivot,
                             std::optional<float> pixelsPerUnit, std::optional<Vector4> border) {
        // Left out, these become 100 pixels per unit and a border of zero on all four sides.
        return Sprite::Create(std::move(texture), rect, pivot, pixelsPerUnit.value_or(100),
                              border.value_or(Vector4(0, 0, 0, 0)));
      })
      .Property("textureRect", &Sprite::textureRect)
      .Property("bounds", &Sprite::bounds);
}

}  // namespace Engine::Lua
