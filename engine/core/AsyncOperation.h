#pragma once
#include <memory>

#include "engine/core/Event.h"

namespace Engine {

// An engine operation that finishes in a later frame (scene loads, asset loads).
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool isDone() const { return mDone; }
  float progress() const { return mDone ? 1.0f : mProgress; }
  void SetProgress(float p) { mProgress = p; }
  // Marks the operation done and raises completed once.
  void Complete() {
    if (mDone) return;
    mDone = true;
    completed.Invoke(this);
  }
  Event<AsyncOperation*> completed;

 private:
  bool mDone = false;
  float mProgress = 0;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

}  // namespace Engine
