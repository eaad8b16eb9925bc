#pragma once
#include "engine/render/Renderer.h"

namespace Engine {

// Draws the mesh of the object's MeshFilter: sub-mesh i with material i (sub-meshes
// past the materials are not drawn; an empty slot draws as the error shader).
// Meshes up to kBatchVertices vertices go to the pass in world space, so they
// share draw calls with their neighbours; larger ones draw with their matrix.
class MeshRenderer final : public Renderer {
  ARBO_TYPE(MeshRenderer, Renderer)
 public:
  static constexpr int kBatchVertices = 300;

  Bounds bounds() const override;
  void Collect(const CameraView& view, DrawList& list) override;
};

}  // namespace Engine
