#include "engine/render/SpriteRenderer.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// Its fields (sprite, color, flipX, flipY, drawMode, size) come from its field list.
void BindSpriteRendererLua(LuaEnv& env) {
  BindEnum<SpriteDrawMode>(env, "Engine.SpriteDrawMode");
  ClassBinder<SpriteRenderer>(env, "Engine.SpriteRenderer");
}

}  // namespace Engine::Lua
