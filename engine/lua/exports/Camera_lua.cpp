/*
 * Gives Lua the cameras, their pixel measures, conversions between world, viewport and screen
 * points, rays through a point, and rendering on demand. Finding cameras goes through LiveCall and
 * Render calls RequireRuntime; the measures and conversions call the camera directly.
 */
#include "engine/render/Camera.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// Its fields (orthographic ... targetTexture) come from its field list.
void BindCameraLua(LuaEnv& env) {
  BindEnum<CameraClearFlags>(env, "Engine.CameraClearFlags");
  // None of the properties bound here has a setter, so aspect and the pixel measures are read-only
  // through them.
  ClassBinder<Camera>(env, "Engine.Camera")
      .StaticProperty("main", &LiveCall<&Camera::main>::Call)
      .StaticProperty("allCameras", &LiveCall<&Camera::allCameras>::Call)
      .Property("aspect", &Camera::aspect)
      .Property("pixelRect", &Camera::pixelRect)
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
      .Method("ViewportPointToRay", &Camera::ViewportPointToRay)
      .Method("Render", [](Camera& camera) {
        // Must stay ahead of Render: an error raised here is what keeps the rendering from
        // starting.
        RequireRuntime();
        camera.Render();
      });
}

}  // namespace Engine::Lua
