#pragma once
// The one action runner the scripts reach: creating the manager makes a kept
// scene object "CoroutineRunner" carrying a CoroutineRunner, and every
// operation is forwarded to it.
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "framework/core/CoroutineRunner.h"
#include "framework/core/Singleton.h"

class CoroutineManager : public Singleton<CoroutineManager> {
 public:
  using Action = CoroutineRunner::Action;
  using ActionList = CoroutineRunner::ActionList;

  // Offered to the scripts; nothing counts or limits running routines.
  static constexpr int MaxRunningCoroutinesCount = 5;

  CoroutineManager();

  // After Dispose the manager is spent: every operation logs an error and does
  // nothing (the routine forms answer a handle that is not running).
  Engine::RoutineHandle DoAction(std::shared_ptr<const ActionList> actions);
  Engine::RoutineHandle DoAction(ActionList actions);
  Engine::RoutineHandle DoAction(Engine::Routine routine);
  Engine::RoutineHandle DoActionWithDelay(std::shared_ptr<const ActionList> actions, float delay);
  Engine::RoutineHandle DoActionWithDelay(ActionList actions, float delay);
  void QueueAction(const std::string& queueName, Action action);
  void ImmediateAction(Action action);
  void ClearQueue(const std::string& queueName);

  // Destroys the runner component: its routines stop and pending actions are
  // dropped; the empty object stays.
  void Dispose() override;

  Engine::Ref<CoroutineRunner> m_Hoster;

 private:
  // The live runner, else none with an error naming the operation.
  CoroutineRunner* Runner(const char* operation) const;
  Engine::RoutineHandle Start(Engine::Routine routine, const char* operation);
};
