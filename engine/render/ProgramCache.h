#pragma once
// Compiled shader variants of one device: a variant compiles the first time it
// draws and is kept. One that does not compile is logged once and draws as the
// error shader. Main thread.
#include <cstdint>
#include <map>
#include <utility>

#include "engine/render/RenderDevice.h"
#include "engine/render/ShaderRegistry.h"

namespace Engine {

class ProgramCache {
 public:
  GpuId Program(RenderDevice& device, const ShaderSource& shader, uint32_t keywordMask);
  int compiled() const { return mCompiled; }
  void ReleaseAll(RenderDevice& device);
  void Forget() { mPrograms.clear(); }

 private:
  std::map<std::pair<const ShaderSource*, uint32_t>, GpuId> mPrograms;
  int mCompiled = 0;
};

}  // namespace Engine
