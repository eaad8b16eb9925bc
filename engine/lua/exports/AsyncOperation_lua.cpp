/*
 * Gives Lua the isDone and progress of an asynchronous operation, both without a setter, so
 * scripts can poll but not alter them.
 */
#include "engine/core/AsyncOperation.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

void BindAsyncOperationLua(LuaEnv& env) {
  ClassBinder<AsyncOperation>(env, "Engine.AsyncOperation")
      .Property("isDone", &AsyncOperation::isDone)
      .Property("progress", &AsyncOperation::progress);
}

}  // namespace Engine::Lua
