#pragma once
// The runtime's tweens, stepped once a frame in the Tweens phase. A service of the
// runtime, so a new runtime starts with none.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Runtime.h"

namespace Engine {

struct TweenRecord;

class TweenManager : public RuntimeService {
 public:
  explicit TweenManager(Runtime& runtime);
  ~TweenManager() override;

  // The live runtime's manager, made on first use.
  static TweenManager& Get();

  // Starts stepping it: from the next frame when made during a frame, so its time
  // counts from the clock reading it was made at.
  void Add(std::shared_ptr<TweenRecord> record);
  // Calls act on every live tween that match accepts, in the order they were made
  // (tweens made by act meanwhile are not visited); answers how many matched.
  int ForEach(const std::function<bool(const TweenRecord&)>& match, const std::function<void(TweenRecord&)>& act);
  // Live tweens (killed ones leave at the next step).
  int ActiveCount() const;

 private:
  void Step();
  void Prefetch(size_t i, size_t count) const;

  std::vector<std::shared_ptr<TweenRecord>> mTweens;
};

}  // namespace Engine
