#pragma once
// The component of the built-in template "LuaEnvStarter": it adds the exported
// classes of the layers up to this one to the Lua exports, which every Lua
// environment made afterwards installs, and removes its object on its first frame.
#include "engine/routine/MonoBehaviour.h"

class LuaEnvStarter : public Engine::MonoBehaviour {
  ARBO_TYPE(LuaEnvStarter, Engine::MonoBehaviour)
 public:
  void Awake() override;
  void Start() override;
};
