/*
 * Registers the Rigidbody type on the first StaticType call.
 */
#include "engine/physics/Rigidbody.h"

namespace Engine {

const TypeInfo& Rigidbody::StaticType() {
  static const TypeInfo& t = TypeBuilder<Rigidbody>("Rigidbody").Done();
  return t;
}

}  // namespace Engine
