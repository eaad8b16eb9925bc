/*
 * Finds programs by shader address and keyword mask, compiling on a miss, so a ShaderSource must
 * keep its address while cached.
 */
#include "engine/render/ProgramCache.h"

#include <set>

#include "engine/core/Log.h"

namespace Engine {

GpuId ProgramCache::Program(RenderDevice& device, const ShaderSource& shader, uint32_t keywordMask) {
  const auto key = std::make_pair(&shader, keywordMask);
  if (auto it = mPrograms.find(key); it != mPrograms.end()) return it->second;
  std::string error;
  GpuId id = device.CreateProgram(ShaderRegistry::VariantText(shader, shader.vertex, keywordMask),
                                  ShaderRegistry::VariantText(shader, shader.fragment, keywordMask), error);
  ++mCompiled;
  if (!id) {
    Log::Error("Shader \"" + Log::Quote(shader.name) + "\" does not compile: " + Log::Quote(error) +
               "; the error shader draws in its place");
    const ShaderSource& fallback = ShaderRegistry::Error();
    // If the error shader itself fails, 0 ends the recursion.
    id = &shader == &fallback ? 0 : Program(device, fallback, 0);
  }
  // Fallback ids and 0 are stored too, so a failed variant is not compiled again.
  mPrograms[key] = id;
  return id;
}

void ProgramCache::ReleaseAll(RenderDevice& device) {
  // Failed variants share the error shader's id, which must be destroyed only once.
  std::set<GpuId> freed;
  for (auto& [key, id] : mPrograms)
    if (id && freed.insert(id).second) device.DestroyProgram(id);
  Forget();
}

}  // namespace Engine
