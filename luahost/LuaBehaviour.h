#pragma once
// The sub-game's Lua behaviour: warns when its script starts before the
// sub-game's content is ready, and (once the contact forwarders exist) passes
// the engine's contact notifications to the instance.
#include <functional>

#include "luahost/LuaBehaviourBase.h"

class LuaBehaviour : public LuaBehaviourBase {
  ARBO_TYPE(LuaBehaviour, LuaBehaviourBase)
 public:
  // Adds the contact forwarders the instance needs; empty until they are built,
  // then filled by the wiring.
  static inline std::function<void(LuaBehaviour&)> SetMessagerSlot;

  void CheckAssetBundleManager() override;
  void SetMessager() override;
};
