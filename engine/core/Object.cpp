/*
 * Gives each engine object its identity and life token, registers the base types and creates data
 * assets by type name. The constructor takes a token from a pool of equal blocks and points it at
 * the object; the destructor clears that pointer, which is how a Ref learns that its object is
 * gone. The token itself lives on until its last holder lets go.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {
namespace {
std::atomic<int> gNextId{1};

// Tokens come from a pool of their own so that objects allocated one after the
// other stay next to each other in memory (the frame loop walks them in order).
class TokenPool {
 public:
  void* Take(size_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    // The first request fixes the block size. A request of another size goes to the general heap,
    // and Give returns it there by the same comparison.
    if (size != mSize && mSize != 0) return ::operator new(size);
    mSize = size;
    if (mFree.empty()) {
      // Blocks are taken from the back of the list, so a fresh slab is handed out from its end:
      // block 1023 first, then 1022. Slabs stay allocated for reuse.
      mSlabs.push_back(std::make_unique<unsigned char[]>(size * kPerSlab));
      for (size_t i = 0; i < kPerSlab; ++i) mFree.push_back(mSlabs.back().get() + i * size);
    }
    void* p = mFree.back();
    mFree.pop_back();
    return p;
  }
  void Give(void* p, size_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (size != mSize) {
      ::operator delete(p);
      return;
    }
    mFree.push_back(p);
  }

 private:
  static constexpr size_t kPerSlab = 1024;
  std::mutex mMutex;
  size_t mSize = 0;
  std::vector<void*> mFree;
  std::vector<std::unique_ptr<unsigned char[]>> mSlabs;
};

TokenPool& Pool() {
  static TokenPool* pool = new TokenPool();  // tokens may outlive static destructors
  return *pool;
}

template <class T>
struct TokenAllocator {
  using value_type = T;
  TokenAllocator() = default;
  template <class U>
  TokenAllocator(const TokenAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(Pool().Take(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { Pool().Give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TokenAllocator<U>&) const { return true; }
};
}  // namespace

// allocate_shared asks for the reference count and the token as one block, so these requests share
// a single size and fit the pool.
Object::Object() : mToken(std::allocate_shared<LifeToken>(TokenAllocator<LifeToken>())), mInstanceId(gNextId++) {
  mToken->object = this;
}

Object::~Object() { mToken->object = nullptr; }

const TypeInfo& Object::StaticType() {
  static const TypeInfo& info = [] () -> const TypeInfo& {
    TypeInfo t;
    t.name = t.fullName = "Object";
    return detail::RegisterBuilt(std::move(t));
  }();
  return info;
}

const TypeInfo& Object::GetType() const { return StaticType(); }

// The result is a reference, so the empty name needs storage that outlives the call.
const std::string& Object::GetName() const {
  static const std::string empty;
  return empty;
}

const TypeInfo& Asset::StaticType() {
  static const TypeInfo& t = TypeBuilder<Asset>("Asset").Done();
  return t;
}

const TypeInfo& ScriptableObject::StaticType() {
  static const TypeInfo& t = TypeBuilder<ScriptableObject>("ScriptableObject").Done();
  return t;
}

std::shared_ptr<ScriptableObject> ScriptableObject::CreateInstance(const std::string& typeName) {
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (type && type->IsA(StaticType()) && type->create) {
    std::unique_ptr<Object> made = type->create();
    if (auto* asset = dynamic_cast<ScriptableObject*>(made.get())) {
      // Ownership moves only after the cast succeeds; if it fails, made still frees the object and
      // the error below is logged.
      made.release();
      return std::shared_ptr<ScriptableObject>(asset);
    }
  }
  Log::Error("ScriptableObject.CreateInstance: no data asset type \"" + Log::Quote(typeName) + "\"");
  return nullptr;
}

}  // namespace Engine
