/*
 * Casts each object to a 2D texture, putting null where the cast fails, so positions still match
 * the input.
 */
#include "luahost/LuaExtensions.h"

std::vector<Engine::Texture2D*> LuaExtensions::ToTextureArray(const std::vector<Engine::Object*>& list) {
  std::vector<Engine::Texture2D*> out;
  out.reserve(list.size());
  for (Engine::Object* object : list) out.push_back(dynamic_cast<Engine::Texture2D*>(object));
  return out;
}
