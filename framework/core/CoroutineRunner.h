#pragma once
// Named first-in-first-out action queues served once per frame, and builders
// of small routines that spread actions over frames. Main thread only.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/routine/Routine.h"

class CoroutineRunner : public Engine::MonoBehaviour {
  ARBO_TYPE(CoroutineRunner, Engine::MonoBehaviour)
 public:
  using Action = std::function<void()>;
  using ActionList = std::vector<Action>;
  using Check = std::function<bool()>;

  static inline const std::string IMMEDIATE_TASK = "immediate";

  // ---- queues
  // An empty name is refused with an error log.
  void AddActionToQueue(const std::string& queueName, Action action);
  void AddActionToImmediate(Action action);
  // Empties the named queue (it stays known); an empty or unknown name does nothing.
  void ClearQueue(const std::string& queueName);
  // Pending actions of a queue; 0 for an unknown name.
  int QueuedCount(const std::string& queueName) const;

  // ---- routine builders; each does nothing until a component starts it.
  // The shared list is read at every step, so actions appended meanwhile are reached.
  static Engine::Routine ActionOneByOne(std::shared_ptr<const ActionList> actions);
  static Engine::Routine ActionOneByOneWithDelay(std::shared_ptr<const ActionList> actions, float delay);
  static Engine::Routine ActionAfterDelay(Action action, float delay);
  template <class T>
  static Engine::Routine ActionAfterDelay(std::function<void(std::type_identity_t<T>)> action, float delay,
                                          T value);
  static Engine::Routine DelayBetweenActions(Action first, float delay, Action second);
  // Every interval seconds calls the check; ends at its first false.
  static Engine::Routine InfiniteDoOneAction(Check check, float interval);
  // Every frame from the next one calls the check; ends at its first false.
  static Engine::Routine EveryFrameDoOneAction(Check check);
  // Fetches path (a URL or file URL) and hands the finished request to the
  // handler, also when it failed (the handler reads its error).
  using OnRequestFinished = std::function<void(const std::shared_ptr<Engine::WebRequest>&)>;
  static Engine::Routine WWWLoader(std::string path, OnRequestFinished onFinished);

 protected:
  void Update() override;

 private:
  struct NamedQueue {
    std::string name;
    std::deque<Action> actions;
  };

  // Index in mQueuedActions, or -1. Indices stay valid: queues are never removed.
  int FindQueue(const std::string& name) const;
  int FindOrAddQueue(const std::string& name);

  // In creation order.
  std::vector<NamedQueue> mQueuedActions;
  // The action last taken from a named queue by the per-frame pass.
  Action mInvokeAction;
};

template <class T>
Engine::Routine CoroutineRunner::ActionAfterDelay(std::function<void(std::type_identity_t<T>)> action, float delay,
                                                  T value) {
  co_await Engine::WaitForSeconds{delay};
  if (action) action(std::move(value));
}
