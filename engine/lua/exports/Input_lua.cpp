#include "engine/input/Input.h"

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

namespace {
// Keys by their KeyCode number: the enum itself is not exported.
bool KeyHeld(int key) { return Input::GetKey(key); }
bool KeyDown(int key) { return Input::GetKeyDown(key); }
bool KeyUp(int key) { return Input::GetKeyUp(key); }
}  // namespace

void BindInputLua(LuaEnv& env) {
  ClassBinder<Input>(env, "Engine.Input")
      .Function("GetKey", &LiveCall<&KeyHeld>::Call)
      .Function("GetKeyDown", &LiveCall<&KeyDown>::Call)
      .Function("GetKeyUp", &LiveCall<&KeyUp>::Call);
}

}  // namespace Engine::Lua
