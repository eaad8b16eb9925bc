#pragma once
// One state of a LiteSM: enter, update and exit callbacks, given as handlers
// or by overriding the three notifications.
#include <string>

#include "engine/core/Event.h"

namespace TAVRO {

class LiteSM;

class LiteState {
 public:
  using Callbacks = Engine::Event<LiteState&>;

  LiteState() = default;
  virtual ~LiteState() = default;
  LiteState(const LiteState&) = delete;
  LiteState& operator=(const LiteState&) = delete;

  // LoopTimes += 1, then the update callbacks.
  virtual void OnNotifyUpdate();
  // LoopTimes = 0, then the enter callbacks.
  virtual void OnNotifyEnter();
  virtual void OnNotifyExit();

  std::string Name = "None";
  // The state current when this one was entered; "None" when there was none.
  std::string LastState = "None";
  float TickTime = 0;
  int LoopTimes = 0;
  // The machine it was added to; none once that machine is gone.
  LiteSM* Performer = nullptr;
  Callbacks OnUpdate;
  Callbacks OnEnter;
  Callbacks OnExit;
};

}  // namespace TAVRO
