#pragma once
#include <glm/glm.hpp>

#include "engine/render/DrawList.h"
#include "engine/render/GpuResources.h"
#include "engine/render/ProgramCache.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderStats.h"

namespace Engine {

class Material;

// Draws a pass's list in sorted order into the bound target. Neighbours in that
// order with the same material, texture, state, clip and primitive share one
// draw call: their vertices go into one buffer (items with a matrix of their own
// draw alone).
class DrawBatcher {
 public:
  struct Context {
    RenderDevice& device;
    GpuResources& gpu;
    ProgramCache& programs;
    RenderStats& stats;
    const Material& defaultMaterial;
  };
  // passScissor: the pass's own rect (its viewport), restored after items with a scissor.
  // overlay: screen pixels, no depth.
  static void Draw(Context& context, const DrawList& list, const glm::mat4& viewProjection,
                   const PixelRect& passScissor, bool overlay);
};

}  // namespace Engine
