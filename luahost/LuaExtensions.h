#pragma once
// Helpers for the Lua scripts.
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Object.h"

class LuaExtensions {
 public:
  // One element per element of the list: the element when it is a 2D texture, else none.
  static std::vector<Engine::Texture2D*> ToTextureArray(const std::vector<Engine::Object*>& list);
};
