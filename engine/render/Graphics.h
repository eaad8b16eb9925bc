#pragma once
#include <array>
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/render/RenderStats.h"

namespace Engine {

class Material;
class RenderTexture;

// Immediate drawing and what the device tells.
class Graphics {
 public:
  // ---- world space: drawn by this frame's camera passes whose culling mask holds
  // the layer; called while a pass is being drawn (from a submitter), in that pass.
  static void DrawLine(const Vector3& from, const Vector3& to, const Color& color, int layer = 0);
  // Corners bottom-left, top-left, top-right, bottom-right; texture over material's
  // (none: the default sprite material).
  static void DrawQuad(const std::array<Vector3, 4>& corners, const Color& color,
                       const std::shared_ptr<Texture>& texture = nullptr,
                       const std::shared_ptr<Material>& material = nullptr, int layer = 0);

  // ---- onto the active target (RenderTexture::active, or the screen) at once, in
  // its pixels from the bottom-left. The screen is drawn over by the next render step.
  static void DrawTexture(const Rect& pixels, const std::shared_ptr<Texture>& texture, const Color& tint = {},
                          const std::shared_ptr<Material>& material = nullptr);
  static void DrawPixelLine(const Vector2& from, const Vector2& to, const Color& color);
  // The source over the whole of dest (none: the screen).
  static void Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest,
                   const std::shared_ptr<Material>& material = nullptr);

  // The counts of the latest frame that drew or counted anything.
  static RenderStats stats();
  // Mesh builders (the UI) report the meshes they rebuilt this frame.
  static void CountMeshRebuilt(int count = 1);
  // Of the open device, or of the null device while none is open.
  static int maxTextureSize();
};

}  // namespace Engine
