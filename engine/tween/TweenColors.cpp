/*
 * Keeps a table from type to colour access and finds an object's entry by walking up its chain of
 * base types.
 */
#include "engine/tween/TweenColors.h"

#include <map>

#include "engine/core/Object.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

namespace {
std::map<const TypeInfo*, ColorAccess>& Table() {
  static auto* table = new std::map<const TypeInfo*, ColorAccess>();  // outlives static destructors of callers
  return *table;
}
}  // namespace

void TweenColors::Register(const TypeInfo& type, ColorAccess access) { Table()[&type] = std::move(access); }

const ColorAccess* TweenColors::Find(const Object& object) {
  auto& table = Table();
  for (const TypeInfo* t = &object.GetType(); t; t = t->base) {
    auto it = table.find(t);
    // An entry with only one half set is passed over, and the search goes on with the base.
    if (it != table.end() && it->second.get && it->second.set) return &it->second;
  }
  return nullptr;
}

}  // namespace Engine
