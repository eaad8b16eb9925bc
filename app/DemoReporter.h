#pragma once
#include "engine/routine/MonoBehaviour.h"

namespace Arbo {

// The demo app's first-scene component: brings up the root object from its
// template when there is none, and reports in the log what the bridge delivers.
class DemoReporter : public Engine::MonoBehaviour {
  ARBO_TYPE(DemoReporter, Engine::MonoBehaviour)
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<std::function<void()>> mUnsubscribe;
};

}  // namespace Arbo
