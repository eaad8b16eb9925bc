#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace Engine {

// A scripted component that can run routines.
class MonoBehaviour : public Component {
  ARBO_TYPE(MonoBehaviour, Component)
 public:
  ~MonoBehaviour() override;

  // Runs the routine to its first wait; answers a handle to stop or await it.
  // On an inactive object nothing starts and an error is logged.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();
  int RunningRoutineCount() const;

 protected:
  void OnStoppedInternal(bool deactivated) override;

 private:
  friend class RoutineScheduler;
  std::vector<std::weak_ptr<RoutineState>> mRoutines;
};

}  // namespace Engine
