#pragma once
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/routine/Routine.h"

namespace Engine {

class Component;

enum class RoutineWait { None, NextFrame, EndOfFrame, Fixed, Seconds, RealSeconds, Until, While, Operation, Routine };

struct RoutineState {
  Routine::Handle handle;
  Ref<Component> owner;
  RoutineWait wait = RoutineWait::None;
  int frame = 0;         // frame in which the wait began
  double until = 0;      // for timed waits
  std::function<bool()> condition;
  AsyncOperationPtr operation;
  std::weak_ptr<RoutineState> waiter;  // a routine waiting for this one to end
  bool running = false;
  bool stopped = false;
  bool finished = false;
};

// Resumes waiting routines at their points of the frame (per runtime).
class RoutineScheduler : public RuntimeService {
 public:
  explicit RoutineScheduler(Runtime& runtime);
  ~RoutineScheduler() override;

  std::shared_ptr<RoutineState> Start(Component* owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  std::shared_ptr<RoutineState> Find(const RoutineState* state) const;
  size_t LiveCount() const;

  // Used by the waits.
  void BeginWait(Routine::Handle h, RoutineWait kind);
  static RoutineState& StateOf(Routine::Handle h);

 private:
  void Resume(const std::shared_ptr<RoutineState>& state);
  void Finish(const std::shared_ptr<RoutineState>& state);
  void ResumeWhere(bool (*due)(const RoutineState&, Runtime&));
  void Prune();

  Runtime& mRuntime;
  std::vector<std::shared_ptr<RoutineState>> mAll;
  std::vector<std::shared_ptr<RoutineState>> mSpare;  // ResumeWhere's snapshot, kept between passes
  int mPhaseIds[3] = {0, 0, 0};
};

}  // namespace Engine
