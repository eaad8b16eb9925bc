#include "framework/core/CoroutineRunner.h"

#include <utility>

#include "engine/core/Log.h"

const Engine::TypeInfo& CoroutineRunner::StaticType() {
  static const auto& t = Engine::TypeBuilder<CoroutineRunner>("CoroutineRunner").Done();
  return t;
}

int CoroutineRunner::FindQueue(const std::string& name) const {
  for (size_t i = 0; i < mQueuedActions.size(); ++i) {
    if (mQueuedActions[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int CoroutineRunner::FindOrAddQueue(const std::string& name) {
  int index = FindQueue(name);
  if (index >= 0) return index;
  mQueuedActions.push_back(NamedQueue{name, {}});
  return static_cast<int>(mQueuedActions.size()) - 1;
}

void CoroutineRunner::AddActionToQueue(const std::string& queueName, Action action) {
  // A queue without a name could never be cleared.
  if (queueName.empty()) {
    Engine::Log::Error("CoroutineRunner.AddActionToQueue: a queue name is required");
    return;
  }
  mQueuedActions[static_cast<size_t>(FindOrAddQueue(queueName))].actions.push_back(std::move(action));
}

void CoroutineRunner::AddActionToImmediate(Action action) { AddActionToQueue(IMMEDIATE_TASK, std::move(action)); }

void CoroutineRunner::ClearQueue(const std::string& queueName) {
  if (queueName.empty()) return;
  if (int index = FindQueue(queueName); index >= 0) mQueuedActions[static_cast<size_t>(index)].actions.clear();
}

int CoroutineRunner::QueuedCount(const std::string& queueName) const {
  int index = FindQueue(queueName);
  return index < 0 ? 0 : static_cast<int>(mQueuedActions[static_cast<size_t>(index)].actions.size());
}

void CoroutineRunner::Update() {
  // Being destroyed: the pending actions are dropped, not served this frame.
  if (IsDestroyRequested()) return;
  // Actions run by this pass may add queues, so queues are reached by index.
  // An action that throws ends the pass; it has been taken and is not retried.
  const int immediate = FindQueue(IMMEDIATE_TASK);
  if (immediate >= 0) {
    // Only what was queued before the pass began, so an immediate action that
    // queues another cannot hold the frame; the newcomer runs next frame.
    for (size_t due = mQueuedActions[static_cast<size_t>(immediate)].actions.size(); due > 0; --due) {
      std::deque<Action>& queue = mQueuedActions[static_cast<size_t>(immediate)].actions;
      if (queue.empty()) break;
      Action action = std::move(queue.front());
      queue.pop_front();
      if (action) action();
    }
  }
  // Queues made during this step join from the next frame.
  const size_t count = mQueuedActions.size();
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<int>(i) == immediate) continue;
    std::deque<Action>& queue = mQueuedActions[i].actions;
    if (queue.empty()) continue;
    mInvokeAction = std::move(queue.front());
    queue.pop_front();
    // A member, so the table moving under the action does not touch it.
    if (mInvokeAction) mInvokeAction();
  }
}

Engine::Routine CoroutineRunner::ActionOneByOne(std::shared_ptr<const ActionList> actions) {
  for (size_t i = 0; actions && i < actions->size(); ++i) {
    // A copy: the running action may append to the list and move its storage.
    if (Action action = (*actions)[i]) action();
    co_await Engine::NextFrame{};
  }
}

Engine::Routine CoroutineRunner::ActionOneByOneWithDelay(std::shared_ptr<const ActionList> actions, float delay) {
  for (size_t i = 0; actions && i < actions->size(); ++i) {
    if (Action action = (*actions)[i]) action();
    co_await Engine::WaitForSeconds{delay};
  }
}

Engine::Routine CoroutineRunner::ActionAfterDelay(Action action, float delay) {
  co_await Engine::WaitForSeconds{delay};
  if (action) action();
}

Engine::Routine CoroutineRunner::DelayBetweenActions(Action first, float delay, Action second) {
  if (first) first();
  co_await Engine::WaitForSeconds{delay};
  if (second) second();
}

Engine::Routine CoroutineRunner::InfiniteDoOneAction(Check check, float interval) {
  do {
    co_await Engine::WaitForSeconds{interval};
  } while (check && check());
}

Engine::Routine CoroutineRunner::EveryFrameDoOneAction(Check check) {
  do {
    co_await Engine::NextFrame{};
  } while (check && check());
}

Engine::Routine CoroutineRunner::WWWLoader(std::string path, OnRequestFinished onFinished) {
  std::shared_ptr<Engine::WebRequest> request = Engine::WebRequest::Get(path);
  request->SendWebRequest();
  // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
  Engine::WaitUntil done([request] { return request->isDone(); });
  co_await done;
  if (onFinished) onFinished(request);
}
