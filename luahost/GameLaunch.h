#pragma once
// The container's launcher: the start routine with its Lua steps and the promotion callbacks.
#include "engine/routine/MonoBehaviour.h"

class GameLaunch : public Engine::MonoBehaviour {
  ARBO_TYPE(GameLaunch, Engine::MonoBehaviour)
 public:
  void Start() override;
};
