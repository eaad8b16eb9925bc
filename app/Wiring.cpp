#include "app/Wiring.h"

#include "engine/core/Transform.h"
#include "engine/routine/MonoBehaviour.h"

namespace Arbo {

void WireApp() {
  // Types that templates and scenes name must be registered before a file names them.
  Engine::Transform::StaticType();
  Engine::MonoBehaviour::StaticType();
}

}  // namespace Arbo
