#pragma once
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"

namespace Arbo {

// The demo app's first-scene component: brings up the root object from its
// template when there is none, and reports in the log what the bridge delivers.
class DemoReporter : public Engine::MonoBehaviour {
  ARBO_TYPE(DemoReporter, Engine::MonoBehaviour)
 public:
  void Start() override;
  void OnDestroy() override;

 private:
  // Launches the main app's content and builds the launch template from its package.
  Engine::Routine ShowMainContent();

  std::vector<std::function<void()>> mUnsubscribe;
};

}  // namespace Arbo
