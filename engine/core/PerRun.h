#pragma once
// State in static storage that belongs to one run: instances, caches and flags of
// the system's classes. Each value registers how to return to its start when it is
// declared; the runtime puts every one back when it ends, so a fresh runtime in the
// same process starts as a fresh process would.
#include <atomic>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace Engine {

// The one registry of resets. A value may register from any thread (a function-local
// one built where it is first used); the resets run on the main thread as the runtime ends.
class RunResets {
 public:
  using Id = size_t;
  static Id Add(std::function<void()> reset);
  static void Remove(Id id);
  // Every registered value back to its start; the runtime calls it as it ends.
  static void ResetAll();
  static size_t Count();
};

namespace PerRunDetail {
// Registers the reset for the lifetime of the holder; not copied with it.
class Registration {
 public:
  explicit Registration(std::function<void()> reset) : mId(RunResets::Add(std::move(reset))) {}
  ~Registration() { RunResets::Remove(mId); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  RunResets::Id mId;
};
}  // namespace PerRunDetail

// Tag of a value whose start is what a function makes, made again at each reset
// (a freshly seeded random stream, say).
struct MadeBy {};

// A class-type value that starts each run as it was built: it is the value (so
// members, operators and conversions are the value's own) and resets by being
// built again from the same start arguments.
template <class T, bool = std::is_class_v<T>>
class PerRun : public T {
 public:
  PerRun() : mReset([this] { Value() = T(); }) {}
  template <class A, class... More>
    requires(!std::is_same_v<std::remove_cvref_t<A>, PerRun>)
  explicit PerRun(A first, More... more)
      : T(first, more...), mReset([this, first, more...] { Value() = T(first, more...); }) {}
  template <class F>
    requires std::is_invocable_r_v<T, F&>
  PerRun(MadeBy, F make) : T(make()), mReset([this, make]() mutable { Value() = make(); }) {}
  PerRun(const PerRun&) = delete;
  using T::operator=;
  PerRun& operator=(const PerRun& other) { Value() = other.Value(); return *this; }
  T& Value() { return *this; }
  const T& Value() const { return *this; }

 private:
  PerRunDetail::Registration mReset;
};

// A scalar (flag, number, pointer, enum) that starts each run at its start value.
template <class T>
class PerRun<T, false> {
 public:
  PerRun(T start = T{}) : mValue(start), mReset([this, start] { mValue = start; }) {}  // NOLINT
  PerRun(const PerRun&) = delete;
  PerRun& operator=(const PerRun& other) { mValue = other.mValue; return *this; }
  PerRun& operator=(T value) { mValue = value; return *this; }
  operator T&() { return mValue; }
  operator const T&() const { return mValue; }
  T& Value() { return mValue; }
  const T& Value() const { return mValue; }
  T operator->() const requires std::is_pointer_v<T> { return mValue; }
  template <class U> PerRun& operator+=(U v) { mValue += v; return *this; }
  template <class U> PerRun& operator-=(U v) { mValue -= v; return *this; }
  PerRun& operator++() { ++mValue; return *this; }
  T operator++(int) { return mValue++; }
  PerRun& operator--() { --mValue; return *this; }
  T operator--(int) { return mValue--; }

 private:
  T mValue;
  PerRunDetail::Registration mReset;
};

// An atomic that any thread may read and that starts each run at its start value.
template <class U>
class PerRun<std::atomic<U>, true> : public std::atomic<U> {
 public:
  PerRun(U start = U{}) : std::atomic<U>(start), mReset([this, start] { this->store(start); }) {}  // NOLINT
  PerRun(const PerRun&) = delete;
  PerRun& operator=(const PerRun&) = delete;
  using std::atomic<U>::operator=;

 private:
  PerRunDetail::Registration mReset;
};

}  // namespace Engine
