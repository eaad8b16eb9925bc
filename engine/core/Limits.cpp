/*
 * Puts each limit back to its default, one atomic store at a time.
 */
#include "engine/core/Limits.h"

namespace Engine {

void Limits::Reset() {
  luaCallSeconds = kLuaCallSeconds;
  catalogueBytes = kCatalogueBytes;
  imageSide = kImageSide;
}

}  // namespace Engine
