#pragma once
// Throw-away component: waits for an engine operation or a routine, calls back
// and destroys its own scene object. It survives the scene load it waits for.
#include <functional>

#include "engine/core/AsyncOperation.h"
#include "engine/routine/MonoBehaviour.h"

class CoroutineExecutor : public Engine::MonoBehaviour {
  ARBO_TYPE(CoroutineExecutor, Engine::MonoBehaviour)
 public:
  using Callback = std::function<void()>;
  Callback DoneCallback;

  // A new scene object (default name) with an executor waiting on ao / routine.
  static CoroutineExecutor* Create(Engine::AsyncOperationPtr ao, Callback callback);
  static CoroutineExecutor* Create(Engine::Routine routine, Callback callback);
  // The same on this executor.
  void Do(Engine::AsyncOperationPtr ao, Callback callback);
  void Do(Engine::Routine routine, Callback callback);

 protected:
  void Awake() override;

 private:
  Engine::Routine WaitOperation(Engine::AsyncOperationPtr ao);
  Engine::Routine WaitRoutine(Engine::Routine routine);
  void Finish();
};
