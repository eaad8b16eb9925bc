/*
 * Forwards actions to a CoroutineRunner component on a scene object made by the constructor. Each
 * operation except Dispose first asks Runner for a live component and gives up without one. The
 * routine forms build a routine and pass it through Start, while the queue forms store the action
 * in the runner, whose Update serves it.
 */
#include "framework/core/CoroutineManager.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

CoroutineManager::CoroutineManager() {
  Engine::GameObject* go = Engine::GameObject::Create("CoroutineRunner");
  m_Hoster = go->AddComponent<CoroutineRunner>();
  Engine::DontDestroyOnLoad(go);
}

CoroutineRunner* CoroutineManager::Runner(const char* operation) const {
  CoroutineRunner* runner = m_Hoster.Get();
  // A requested destroy lands only at the end of the frame, so the component can still be reached
  // after Dispose; the flag makes it count as gone at once.
  if (!runner || runner->IsDestroyRequested()) {
    Engine::Log::Error(std::string("CoroutineManager.") + operation + ": the runner is gone (disposed)");
    return nullptr;
  }
  return runner;
}

Engine::RoutineHandle CoroutineManager::Start(Engine::Routine routine, const char* operation) {
  CoroutineRunner* runner = Runner(operation);
  // Without a runner the routine is dropped unstarted, so none of its actions run.
  return runner ? runner->StartCoroutine(std::move(routine)) : Engine::RoutineHandle();
}

Engine::RoutineHandle CoroutineManager::DoAction(std::shared_ptr<const ActionList> actions) {
  return Start(CoroutineRunner::ActionOneByOne(std::move(actions)), "DoAction");
}

Engine::RoutineHandle CoroutineManager::DoAction(ActionList actions) {
  // The routine outlives this call, so it shares ownership of the list. The caller keeps no
  // pointer to it and cannot append actions later, unlike with the shared form.
  return DoAction(std::make_shared<const ActionList>(std::move(actions)));
}

Engine::RoutineHandle CoroutineManager::DoAction(Engine::Routine routine) { return Start(std::move(routine), "DoAction"); }

Engine::RoutineHandle CoroutineManager::DoActionWithDelay(std::shared_ptr<const ActionList> actions, float delay) {
  return Start(CoroutineRunner::ActionOneByOneWithDelay(std::move(actions), delay), "DoActionWithDelay");
}

Engine::RoutineHandle CoroutineManager::DoActionWithDelay(ActionList actions, float delay) {
  return DoActionWithDelay(std::make_shared<const ActionList>(std::move(actions)), delay);
}

void CoroutineManager::QueueAction(const std::string& queueName, Action action) {
  if (CoroutineRunner* runner = Runner("QueueAction")) runner->AddActionToQueue(queueName, std::move(action));
}

void CoroutineManager::ImmediateAction(Action action) {
  if (CoroutineRunner* runner = Runner("ImmediateAction")) runner->AddActionToImmediate(std::move(action));
}

void CoroutineManager::ClearQueue(const std::string& queueName) {
  if (CoroutineRunner* runner = Runner("ClearQueue")) runner->ClearQueue(queueName);
}

void CoroutineManager::Dispose() {
  // Reads the reference directly instead of through Runner, so disposing when the component is
  // already gone logs no error.
  CoroutineRunner* runner = m_Hoster.Get();
  if (!runner) return;
  // Stop now rather than at the end of the frame, when the destroy lands.
  runner->StopAllCoroutines();
  Engine::Destroy(runner);
}
