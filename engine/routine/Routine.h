#pragma once
// Routines that wait across frames, written as C++20 coroutines:
//
//   Engine::Routine Blink() { for (;;) { co_await Engine::WaitForSeconds{0.5f}; ... } }
//   StartCoroutine(Blink());
//
// A routine runs synchronously up to its first wait. It belongs to the
// MonoBehaviour that started it and stops when that component is destroyed, its
// object is deactivated, or it stops its routines.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/AsyncOperation.h"

namespace Engine {

class MonoBehaviour;
class RoutineScheduler;
struct RoutineState;

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : mHandle(h) {}
  Routine(Routine&& other) noexcept : mHandle(other.mHandle) { other.mHandle = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle Release() { Handle h = mHandle; mHandle = {}; return h; }
  bool Valid() const { return static_cast<bool>(mHandle); }

  // co_await Other() inside a routine runs Other as a child and waits for its end.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  Handle mHandle;
};

// A started routine; answers IsRunning() false once it ended or was stopped.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : mState(std::move(s)) {}
  bool IsRunning() const;
  bool await_ready() const noexcept { return !IsRunning(); }
  bool await_suspend(std::coroutine_handle<Routine::promise_type> waiter);
  void await_resume() const noexcept {}
  std::weak_ptr<RoutineState> State() const { return mState; }

 private:
  std::weak_ptr<RoutineState> mState;
};

// ---- waits -------------------------------------------------------------
struct WaitBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
// Resumes in the next frame, after the per-frame hooks (co_await NextFrame{}).
struct NextFrame : WaitBase {
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Resumes at the end of this frame.
struct WaitForEndOfFrame : WaitBase {
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Resumes in the next fixed step.
struct WaitForFixedUpdate : WaitBase {
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Scaled game time.
struct WaitForSeconds : WaitBase {
  float seconds = 0;
  WaitForSeconds() = default;
  explicit WaitForSeconds(float s) : seconds(s) {}
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Unscaled time.
struct WaitForSecondsRealtime : WaitBase {
  float seconds = 0;
  WaitForSecondsRealtime() = default;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Checked once a frame after the per-frame hooks, from the next frame on.
struct WaitUntil : WaitBase {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct WaitWhile : WaitBase {
  std::function<bool()> condition;
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
// Resumes once the operation is done (checked once a frame).
struct WaitFor : WaitBase {
  AsyncOperationPtr operation;
  explicit WaitFor(AsyncOperationPtr op) : operation(std::move(op)) {}
  bool await_ready() const noexcept { return !operation || operation->isDone(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};

}  // namespace Engine
