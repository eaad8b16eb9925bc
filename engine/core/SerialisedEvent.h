#pragma once
// An event a file can carry: persistent calls (a method by name on an object or
// one component, with an optional argument) read from templates and scenes, and
// listeners added at run time. Invoke runs the persistent calls, then the
// listeners, each over the list as it stood when the raise began.
//
// As a field it is held by std::shared_ptr, so Lua can keep a share, and it reads
// from an array of calls (docs/formats.md, "Serialised events"):
//   "onClick": [{"target": {"ref": "panel", "component": "Panel"}, "method": "Close", "argument": 2}]
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/core/MessageArg.h"
#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

struct PersistentCall {
  Ref<Object> target;   // a scene object (every component of it) or one component
  std::string method;   // a message handler by method name
  MessageArg argument;  // none: the event's own argument, when it is a flag, number or text
};

class SerialisedEventBase {
 public:
  virtual ~SerialisedEventBase() = default;

  const std::vector<PersistentCall>& persistentCalls() const { return mCalls; }
  int GetPersistentEventCount() const { return static_cast<int>(mCalls.size()); }
  void AddPersistentCall(PersistentCall call) { mCalls.push_back(std::move(call)); }
  void ClearPersistentCalls() { mCalls.clear(); }

  // Field codec: an array of calls; a call that does not resolve is reported and left out.
  void ReadCalls(const nlohmann::json& j, FieldContext& ctx);
  nlohmann::json WriteCalls() const;

 protected:
  void InvokePersistent(const MessageArg& eventArgument) const;

  std::vector<PersistentCall> mCalls;
};

namespace detail {
// The argument a persistent call without one of its own gets: the event's, when it is one a message takes.
template <class V>
MessageArg EventArgument(const V& v) {
  if constexpr (std::is_same_v<V, bool>) return v;
  else if constexpr (std::is_integral_v<V>) return static_cast<int64_t>(v);
  else if constexpr (std::is_floating_point_v<V>) return static_cast<double>(v);
  else if constexpr (std::is_convertible_v<V, std::string>) return std::string(v);
  else return {};
}
template <class... A>
MessageArg EventArgument(const A&...) {
  return {};
}
}  // namespace detail

template <class... A>
class SerialisedEvent : public SerialisedEventBase {
 public:
  using Signature = void(A...);
  using Listener = std::function<Signature>;
  using Id = typename Event<A...>::Id;

  Id AddListener(Listener listener) { return mListeners.Add(std::move(listener)); }
  bool RemoveListener(Id id) { return mListeners.Remove(id); }
  void RemoveAllListeners() { mListeners.Clear(); }
  size_t ListenerCount() const { return mListeners.Count(); }
  Event<A...>& listeners() { return mListeners; }

  void Invoke(A... args) const {
    InvokePersistent(detail::EventArgument(args...));
    mListeners.Invoke(args...);
  }

 private:
  Event<A...> mListeners;
};

template <class E>
concept SerialisedEventType = std::is_base_of_v<SerialisedEventBase, E>;

template <class E>
struct FieldCodec<std::shared_ptr<E>, std::enable_if_t<SerialisedEventType<E>>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<E>& v, FieldContext& ctx) {
    if (!v) v = std::make_shared<E>();
    v->ReadCalls(j, ctx);
  }
  static nlohmann::json Write(const std::shared_ptr<E>& v) { return v ? v->WriteCalls() : nlohmann::json::array(); }
};

// A clone gets an event of its own with the persistent calls (targets inside the
// cloned tree mapped to their clones); run-time listeners stay with the original.
template <SerialisedEventType E>
struct FieldCopy<std::shared_ptr<E>> {
  static void Copy(const std::shared_ptr<E>& from, std::shared_ptr<E>& to,
                   const std::function<Object*(Object*)>& remap) {
    to = std::make_shared<E>();
    if (!from) return;
    for (const PersistentCall& call : from->persistentCalls())
      to->AddPersistentCall({Ref<Object>(remap(call.target.Get())), call.method, call.argument});
  }
};

}  // namespace Engine
