#pragma once
// "Live" as the run-time textures mean it: held, and not destroyed by the engine
// (a texture the release loop destroyed keeps its memory for whoever still holds it).
#include <memory>

#include "engine/core/Object.h"

template <class T>
bool IsLiveAsset(const std::shared_ptr<T>& asset) {
  return asset && asset->Token() && asset->Token()->object;
}
