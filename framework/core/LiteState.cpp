/*
 * Runs a state's callbacks, setting LoopTimes first: the first update callback sees 1.
 */
#include "framework/core/LiteState.h"

namespace TAVRO {

void LiteState::OnNotifyUpdate() {
  ++LoopTimes;
  OnUpdate.Invoke(*this);
}

void LiteState::OnNotifyEnter() {
  LoopTimes = 0;
  OnEnter.Invoke(*this);
}

void LiteState::OnNotifyExit() { OnExit.Invoke(*this); }

}  // namespace TAVRO
