#include "engine/render/ScreenCapture.h"

#include <stdexcept>
#include <string>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"
#include "engine/storage/AppFolders.h"

namespace Engine::Lua {

// A relative path is under the writable folder; a path scripts may not write is an error.
void BindScreenCaptureLua(LuaEnv& env) {
  ClassBinder<ScreenCapture>(env, "Engine.ScreenCapture")
      .Function("CaptureScreenshot", [](const std::string& path) {
        RequireRuntime();
        const std::string full = !path.empty() && path[0] == '/' ? path : AppFolders::persistentDataPath() + "/" + path;
        if (!AppFolders::MayAccess(full, AppFolders::Access::Write))
          throw std::runtime_error("scripts may not write " + full);
        ScreenCapture::CaptureScreenshot(full);
      });
}

}  // namespace Engine::Lua
