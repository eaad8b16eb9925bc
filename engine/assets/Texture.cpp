/*
 * Builds the type record of Texture once, on first use.
 */
#include "engine/assets/Texture.h"

namespace Engine {

const TypeInfo& Texture::StaticType() {
  static const TypeInfo& t = TypeBuilder<Texture>("Texture").Done();
  return t;
}

}  // namespace Engine
