#include "content/packages/CoroutineExecutor.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

const Engine::TypeInfo& CoroutineExecutor::StaticType() {
  static const auto& t = Engine::TypeBuilder<CoroutineExecutor>("CoroutineExecutor").Done();
  return t;
}

// Kept across loads from the moment it exists: the executor is created right
// before the scene load it waits for, which may finish before its first frame.
void CoroutineExecutor::Awake() { Engine::DontDestroyOnLoad(gameObject()); }

CoroutineExecutor* CoroutineExecutor::Create(Engine::AsyncOperationPtr ao, Callback callback) {
  auto* executor = Engine::GameObject::Create()->AddComponent<CoroutineExecutor>();
  executor->Do(std::move(ao), std::move(callback));
  return executor;
}

CoroutineExecutor* CoroutineExecutor::Create(Engine::Routine routine, Callback callback) {
  auto* executor = Engine::GameObject::Create()->AddComponent<CoroutineExecutor>();
  executor->Do(std::move(routine), std::move(callback));
  return executor;
}

void CoroutineExecutor::Do(Engine::AsyncOperationPtr ao, Callback callback) {
  DoneCallback = std::move(callback);
  StartCoroutine(WaitOperation(std::move(ao)));
}

void CoroutineExecutor::Do(Engine::Routine routine, Callback callback) {
  DoneCallback = std::move(callback);
  StartCoroutine(WaitRoutine(std::move(routine)));
}

Engine::Routine CoroutineExecutor::WaitOperation(Engine::AsyncOperationPtr ao) {
  while (ao && !ao->isDone()) co_await Engine::NextFrame{};
  Finish();
}

Engine::Routine CoroutineExecutor::WaitRoutine(Engine::Routine routine) {
  if (routine.Valid()) co_await std::move(routine);
  Finish();
}

void CoroutineExecutor::Finish() {
  // The callback may replace DoneCallback (a new Do); call the one we waited for.
  Callback done = std::move(DoneCallback);
  DoneCallback = nullptr;
  if (done) done();
  Engine::Destroy(gameObject());
}
