#include "luahost/ObjectValue.h"

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace ObjectValue {
namespace {

// The "deleter" of a live value: it deletes nothing and keeps the life token,
// which tells whether the object still exists.
struct LiveHandle {
  std::shared_ptr<Engine::LifeToken> token;
  void operator()(Engine::Object*) const {}
};

}  // namespace

ObjectPtr OfLive(Engine::Object* object) {
  if (!object || !object->Token() || !object->Token()->object) return nullptr;
  return ObjectPtr(object, LiveHandle{object->Token()});
}

bool IsLive(const ObjectPtr& value) { return value && std::get_deleter<LiveHandle>(value) != nullptr; }

Engine::Object* Get(const ObjectPtr& value) {
  if (!value) return nullptr;
  if (const LiveHandle* live = std::get_deleter<LiveHandle>(value))
    return live->token && live->token->object ? value.get() : nullptr;
  return value.get();
}

std::string Describe(const ObjectPtr& value) {
  const Engine::Object* object = Get(value);
  if (!object) return "";
  return object->GetName() + " (" + object->GetType().name + ")";
}

}  // namespace ObjectValue
