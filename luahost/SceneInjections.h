#pragma once
// Injections shared by several Lua behaviours of a scene (each behaviour names
// this component in its sceneInjections field).
#include <vector>

#include "engine/routine/MonoBehaviour.h"
#include "luahost/Injection.h"

class SceneInjections : public Engine::MonoBehaviour {
  ARBO_TYPE(SceneInjections, Engine::MonoBehaviour)
 public:
  std::vector<Injection> variables;
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"variables", &SceneInjections::variables}};
  }
};
