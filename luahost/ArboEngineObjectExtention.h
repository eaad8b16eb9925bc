#pragma once
// The engine-object liveness test for the Lua scripts.
#include "engine/core/Object.h"

class ArboEngineObjectExtention {
 public:
  // True when the object is missing or the engine has destroyed it.
  static bool IsNull(const Engine::Ref<Engine::Object>& object);
};
