#pragma once
// A launcher without Lua: the same start routine without the Lua steps and the promotion callbacks.
#include "engine/routine/MonoBehaviour.h"

class ArboGameLauncher : public Engine::MonoBehaviour {
  ARBO_TYPE(ArboGameLauncher, Engine::MonoBehaviour)
 public:
  void Start() override;
  void Update() override {}
};
