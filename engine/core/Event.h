#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

// A multicast event with add and remove. Raising reads the handler list once,
// so a handler that adds or removes handlers changes only later raisings.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = int;

  Id Add(Handler handler) {
    if (!handler) return 0;
    Id id = ++mNextId;
    auto list = std::make_shared<List>(mHandlers ? *mHandlers : List{});
    list->push_back({id, std::move(handler)});
    mHandlers = std::move(list);
    return id;
  }
  bool Remove(Id id) {
    if (!mHandlers) return false;
    auto list = std::make_shared<List>(*mHandlers);
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (it->first == id) {
        list->erase(it);
        mHandlers = list->empty() ? nullptr : std::move(list);
        return true;
      }
    }
    return false;
  }
  void Clear() { mHandlers.reset(); }
  bool HasHandlers() const { return mHandlers && !mHandlers->empty(); }
  size_t Count() const { return mHandlers ? mHandlers->size() : 0; }

  void Invoke(Args... args) const {
    auto snapshot = mHandlers;
    if (!snapshot) return;
    for (auto& [id, handler] : *snapshot) handler(args...);
  }

 private:
  using List = std::vector<std::pair<Id, Handler>>;
  std::shared_ptr<const List> mHandlers;
  Id mNextId = 0;
};

}  // namespace Engine
