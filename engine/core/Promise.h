#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TracedError.h"

namespace Engine {

template <class T>
class Promise;

namespace PromiseDetail {
template <class X>
struct Unwrap {
  using Type = X;
  static constexpr bool isPromise = false;
};
template <class X>
struct Unwrap<Promise<X>> {
  using Type = X;
  static constexpr bool isPromise = true;
};
// The text a throwing handler rejects with. A script's error keeps only its
// message in the rejection, and nothing may be listening for it: its stack
// is logged here, where it ends.
inline std::string RejectionOf(const std::exception& e, const char* where) {
  if (dynamic_cast<const TracedError*>(&e)) Log::Error(std::string("Exception in ") + where + ": " + ErrorText(e));
  return e.what();
}
}  // namespace PromiseDetail

// A value that arrives later, or an error text. It settles once; later resolves and rejects are
// ignored. Handlers attached to a settled promise run at once, inside the attaching call, so a
// chain of already-known results completes synchronously. Main thread only.
template <class T>
class Promise {
 public:
  using Value = T;
  using ResolveFn = std::function<void(T)>;
  using RejectFn = std::function<void(const std::string&)>;
  using Resolver = std::function<void(ResolveFn, RejectFn)>;

  // A pending promise, settled later through Resolve/Reject.
  Promise() : mState(std::make_shared<State>()) {}

  // Runs the resolver at once; an exception it throws rejects with its message.
  explicit Promise(const Resolver& resolver) : Promise() {
    auto state = mState;
    try {
      resolver([state](T value) { Settle(state, std::move(value)); },
               [state](const std::string& error) { Fail(state, error); });
    } catch (const std::exception& e) {
      Fail(state, PromiseDetail::RejectionOf(e, "a promise's resolver"));
    } catch (...) {
      Fail(state, "unknown error");
    }
  }

  static Promise Resolved(T value) {
    Promise p;
    p.Resolve(std::move(value));
    return p;
  }
  static Promise Rejected(const std::string& error) {
    Promise p;
    p.Reject(error);
    return p;
  }

  void Resolve(T value) const { Settle(mState, std::move(value)); }
  void Reject(const std::string& error) const { Fail(mState, error); }

  bool IsPending() const { return mState->status == Status::Pending; }
  bool IsResolved() const { return mState->status == Status::Resolved; }
  bool IsRejected() const { return mState->status == Status::Rejected; }
  // Only meaningful once resolved / rejected.
  const T& GetValue() const { return *mState->value; }
  const std::string& GetError() const { return mState->error; }

  // onValue(T) answers the next value, a promise of it, or nothing (the value passes on).
  // An exception in a handler rejects the next promise with its message; errors pass on untouched.
  template <class F>
  auto Then(F onValue) const {
    using R = std::invoke_result_t<F, T>;
    using U = NextType<R>;
    Promise<U> next;
    Attach([next, onValue](const State& state) mutable {
      if (state.status == Status::Rejected) {
        next.Reject(state.error);
        return;
      }
      Run<R>(next, [&]() -> R { return onValue(*state.value); }, *state.value);
    });
    return next;
  }

  // Both paths: onError(error) answers a value of the same kind as onValue (or a promise of it).
  template <class F, class G>
  auto Then(F onValue, G onError) const {
    using R = std::invoke_result_t<F, T>;
    using U = NextType<R>;
    Promise<U> next;
    Attach([next, onValue, onError](const State& state) mutable {
      if (state.status == Status::Rejected) {
        RunError<U>(next, onError, state.error);
        return;
      }
      Run<R>(next, [&]() -> R { return onValue(*state.value); }, *state.value);
    });
    return next;
  }

  // onError(error) answers a replacement value (or promise of one), or nothing: then the
  // error is only observed and the next promise rejects with it as well.
  template <class G>
  Promise<T> Catch(G onError) const {
    Promise<T> next;
    Attach([next, onError](const State& state) mutable {
      if (state.status == Status::Resolved) {
        next.Resolve(*state.value);
        return;
      }
      RunError<T>(next, onError, state.error);
    });
    return next;
  }

  // Observes the outcome without chaining.
  void Done(std::function<void(const T&)> onValue, RejectFn onError = nullptr) const {
    Attach([onValue, onError](const State& state) {
      if (state.status == Status::Resolved) {
        if (onValue) onValue(*state.value);
      } else if (onError) {
        onError(state.error);
      }
    });
  }

  // Resolves with every value in list order once all resolve; rejects with the first error.
  static Promise<std::vector<T>> All(const std::vector<Promise<T>>& list) {
    Promise<std::vector<T>> all;
    if (list.empty()) {
      all.Resolve({});
      return all;
    }
    struct Gather {
      std::vector<std::optional<T>> values;
      size_t left = 0;
    };
    auto gather = std::make_shared<Gather>();
    gather->values.resize(list.size());
    gather->left = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
      list[i].Done(
          [gather, all, i](const T& value) {
            if (!all.IsPending()) return;
            gather->values[i] = value;
            if (--gather->left > 0) return;
            std::vector<T> out;
            out.reserve(gather->values.size());
            for (auto& v : gather->values) out.push_back(std::move(*v));
            all.Resolve(std::move(out));
          },
          [all](const std::string& error) { all.Reject(error); });
    }
    return all;
  }

 private:
  template <class U>
  friend class Promise;

  enum class Status { Pending, Resolved, Rejected };
  struct State {
    Status status = Status::Pending;
    std::optional<T> value;
    std::string error;
    std::vector<std::function<void(const State&)>> callbacks;
  };

  template <class R>
  using NextType = std::conditional_t<std::is_void_v<R>, T, typename PromiseDetail::Unwrap<R>::Type>;

  static void Flush(const std::shared_ptr<State>& state) {
    auto callbacks = std::move(state->callbacks);
    state->callbacks.clear();
    for (auto& callback : callbacks) callback(*state);
  }
  static void Settle(const std::shared_ptr<State>& state, T value) {
    if (state->status != Status::Pending) return;
    state->status = Status::Resolved;
    state->value = std::move(value);
    Flush(state);
  }
  static void Fail(const std::shared_ptr<State>& state, const std::string& error) {
    if (state->status != Status::Pending) return;
    state->status = Status::Rejected;
    state->error = error;
    Flush(state);
  }

  // Callbacks get the state as an argument so a pending promise holds no cycle to itself.
  void Attach(std::function<void(const State&)> callback) const {
    if (mState->status == Status::Pending)
      mState->callbacks.push_back(std::move(callback));
    else
      callback(*mState);
  }

  // Feeds a handler's outcome into next: a plain value, a promise to follow, or the passed-on value.
  template <class R, class U, class Call>
  static void Run(Promise<U>& next, Call&& call, const T& passOn) {
    try {
      if constexpr (std::is_void_v<R>) {
        call();
        if constexpr (std::is_same_v<U, T>) next.Resolve(passOn);
      } else if constexpr (PromiseDetail::Unwrap<R>::isPromise) {
        R inner = call();
        inner.Done([next](const U& v) { next.Resolve(v); },
                   [next](const std::string& e) { next.Reject(e); });
      } else {
        next.Resolve(call());
      }
    } catch (const std::exception& e) {
      next.Reject(PromiseDetail::RejectionOf(e, "a promise handler"));
    } catch (...) {
      next.Reject("unknown error");
    }
  }

  template <class U, class G>
  static void RunError(Promise<U>& next, G& onError, const std::string& error) {
    using R = std::invoke_result_t<G, const std::string&>;
    try {
      if constexpr (std::is_void_v<R>) {
        onError(error);
        next.Reject(error);
      } else if constexpr (PromiseDetail::Unwrap<R>::isPromise) {
        R inner = onError(error);
        inner.Done([next](const U& v) { next.Resolve(v); },
                   [next](const std::string& e) { next.Reject(e); });
      } else {
        next.Resolve(onError(error));
      }
    } catch (const std::exception& e) {
      next.Reject(PromiseDetail::RejectionOf(e, "a promise handler"));
    } catch (...) {
      next.Reject("unknown error");
    }
  }

  std::shared_ptr<State> mState;
};

}  // namespace Engine
