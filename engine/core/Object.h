#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class Object;
struct TypeInfo;

// Shared between an object and every handle to it; cleared when the object is freed.
struct LifeToken {
  Object* object = nullptr;
};

// Base of everything the engine owns: scene objects, components, assets.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Scene objects and assets carry a name; a component answers its object's.
  virtual const std::string& GetName() const;
  virtual void SetName(const std::string&) {}
  int GetInstanceID() const { return mInstanceId; }

  // The registered type of this object (components and assets register theirs).
  virtual const TypeInfo& GetType() const;
  static const TypeInfo& StaticType();

  const std::shared_ptr<LifeToken>& Token() const { return mToken; }
  // True once Destroy was asked; the object stays usable until the end of the frame.
  bool IsDestroyRequested() const { return mDestroyRequested; }

  // The liveness test: false for null and for an object the engine has freed.
  static bool IsAlive(const Object* object) { return object != nullptr; }

 private:
  friend class Runtime;
  std::shared_ptr<LifeToken> mToken;
  int mInstanceId;
  bool mDestroyRequested = false;
};

// A handle that answers null once the engine has freed its object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : mToken(object ? static_cast<const Object*>(object)->Token() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const {
    if (!mToken || !mToken->object) return nullptr;
    return static_cast<T*>(mToken->object);
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsAlive() const { return Get() != nullptr; }
  void Reset() { mToken.reset(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  std::shared_ptr<LifeToken> mToken;
};

template <class T>
Ref<T> MakeRef(T* object) {
  return Ref<T>(object);
}

}  // namespace Engine
