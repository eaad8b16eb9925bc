#include "app/Wiring.h"

#include "app/DemoReporter.h"
#include "engine/core/Transform.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/FrameworkLua.h"
#include "framework/FrameworkTypes.h"

namespace Arbo {

void WireApp() {
  // Types that templates and scenes name must be registered before a file names them.
  Engine::Transform::StaticType();
  Engine::MonoBehaviour::StaticType();
  RegisterFrameworkTypes();
  RegisterFrameworkLua();
  DemoReporter::StaticType();
}

}  // namespace Arbo
