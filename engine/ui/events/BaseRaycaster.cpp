/*
 * Keeps the enabled casters in a list owned by the runtime: OnEnable adds a caster once and
 * OnDisable takes it out.
 */
#include "engine/ui/events/BaseRaycaster.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Engine {
namespace {

struct Raycasters : RuntimeService {
  explicit Raycasters(Runtime&) {}
  std::vector<BaseRaycaster*> list;
};

Raycasters& List() { return Runtime::Get().Service<Raycasters>(); }

}  // namespace

const TypeInfo& BaseRaycaster::StaticType() {
  static const TypeInfo& t = TypeBuilder<BaseRaycaster>("BaseRaycaster", "Engine.EventSystems.BaseRaycaster").AllHooks().Done();
  return t;
}

// Returns a copy, so a caster enabled or disabled during a cast does not disturb the caller's
// loop.
std::vector<BaseRaycaster*> BaseRaycaster::All() { return List().list; }

void BaseRaycaster::OnEnable() {
  auto& list = List().list;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BaseRaycaster::OnDisable() { std::erase(List().list, this); }

}  // namespace Engine
