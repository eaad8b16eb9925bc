/*
 * Registers the component's type once, on the first call of StaticType.
 */
#include "luahost/SceneInjections.h"

const Engine::TypeInfo& SceneInjections::StaticType() {
  static const auto& t = Engine::TypeBuilder<SceneInjections>("SceneInjections").Done();
  return t;
}
