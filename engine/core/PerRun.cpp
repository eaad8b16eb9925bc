#include "engine/core/PerRun.h"

#include <map>
#include <mutex>
#include <vector>

namespace Engine {
namespace {
struct Registry {
  std::mutex mutex;
  std::map<RunResets::Id, std::function<void()>> resets;  // in order of registration
  RunResets::Id next = 1;
};
// Built on first use, so values in other files' static storage can register
// during static initialisation; never destroyed, so they can leave during exit.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}
}  // namespace

RunResets::Id RunResets::Add(std::function<void()> reset) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.resets.emplace(r.next, std::move(reset));
  return r.next++;
}

void RunResets::Remove(Id id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.resets.erase(id);
}

void RunResets::ResetAll() {
  // A reset may drop the last hold on an object whose teardown touches other
  // values (a Lua state, a manager's cache), so each runs on a copy of the list.
  // The lock is not held while one runs: a reset may register or drop values.
  Registry& r = TheRegistry();
  std::vector<Id> ids;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    ids.reserve(r.resets.size());
    for (const auto& [id, _] : r.resets) ids.push_back(id);
  }
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    std::function<void()> reset;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      auto found = r.resets.find(*it);
      if (found == r.resets.end()) continue;
      reset = found->second;
    }
    reset();
  }
}

size_t RunResets::Count() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.resets.size();
}

}  // namespace Engine
