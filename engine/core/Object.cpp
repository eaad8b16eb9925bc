#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {
namespace {
std::atomic<uint64_t> gNextId{1};
}

Object::Object() : mToken(std::make_shared<LifeToken>()), mInstanceId(gNextId++) { mToken->object = this; }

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

const TypeInfo& Asset::StaticType() {
  static const TypeInfo& t = TypeBuilder<Asset>("Asset").Done();
  return t;
}

const TypeInfo& ScriptableObject::StaticType() {
  static const TypeInfo& t = TypeBuilder<ScriptableObject>("ScriptableObject").Done();
  return t;
}

}  // namespace Engine
