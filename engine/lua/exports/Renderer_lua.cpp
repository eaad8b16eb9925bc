#include "engine/render/Renderer.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/render/MeshRenderer.h"

namespace Engine::Lua {

// Renderer (the base) and MeshRenderer. material and materials make the
// renderer's own copies; sharedMaterial and sharedMaterials do not.
void BindRendererLua(LuaEnv& env) {
  ClassBinder<Renderer>(env, "Engine.Renderer")
      .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
      .Property("material", &Renderer::material, &Renderer::SetMaterial)
      .Property("materials", &Renderer::materials, &Renderer::SetMaterials)
      .Property("bounds", &Renderer::bounds);
  ClassBinder<MeshRenderer>(env, "Engine.MeshRenderer");
}

}  // namespace Engine::Lua
