#include "engine/render/MeshFilter.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// mesh makes the filter's own copy; sharedMesh does not.
void BindMeshFilterLua(LuaEnv& env) {
  ClassBinder<MeshFilter>(env, "Engine.MeshFilter").Property("mesh", &MeshFilter::mesh, &MeshFilter::SetMesh);
}

}  // namespace Engine::Lua
