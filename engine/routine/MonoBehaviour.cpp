/*
 * Lets a component start, stop and count coroutines, while the RoutineScheduler service runs them.
 * The list here holds weak pointers only: the scheduler owns the states and adds each new one to
 * its component's list.
 */
#include "engine/routine/MonoBehaviour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/routine/RoutineScheduler.h"

namespace Engine {

const TypeInfo& MonoBehaviour::StaticType() {
  static const TypeInfo& t = TypeBuilder<MonoBehaviour>("MonoBehaviour").AllHooks().Done();
  return t;
}

MonoBehaviour::~MonoBehaviour() {
  // The scheduler is reached through the runtime, so with no runtime there is nothing to ask.
  if (Runtime::Exists()) StopAllCoroutines();
}

RoutineHandle MonoBehaviour::StartCoroutine(Routine routine) {
  if (!gameObject() || IsDestroyRequested() || !gameObject()->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" + GetName() + "' is inactive!", this);
    return {};
  }
  // Dropping dead entries at each start keeps the list from growing without end.
  mRoutines.erase(std::remove_if(mRoutines.begin(), mRoutines.end(), [](auto& w) { return w.expired(); }),
                  mRoutines.end());
  auto state = Runtime::Get().Service<RoutineScheduler>().Start(this, std::move(routine));
  return state ? RoutineHandle(state) : RoutineHandle();
}

void MonoBehaviour::StopCoroutine(const RoutineHandle& handle) {
  if (auto s = handle.State().lock()) Runtime::Get().Service<RoutineScheduler>().Stop(s);
}

void MonoBehaviour::StopAllCoroutines() {
  // Taken out first, because Stop can resume a waiting routine whose code may start another and
  // add to mRoutines during the loop.
  auto list = std::move(mRoutines);
  mRoutines.clear();
  for (auto& w : list)
    if (auto s = w.lock()) Runtime::Get().Service<RoutineScheduler>().Stop(s);
}

int MonoBehaviour::RunningRoutineCount() const {
  int n = 0;
  // An ended state can stay alive until the scheduler prunes it, so a successful lock is not
  // enough.
  for (auto& w : mRoutines)
    if (auto s = w.lock(); s && !s->stopped && !s->finished) ++n;
  return n;
}

void MonoBehaviour::OnStoppedInternal(bool stopRoutines) {
  if (stopRoutines) StopAllCoroutines();
}

}  // namespace Engine
