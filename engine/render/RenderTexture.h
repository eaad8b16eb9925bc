#pragma once
#include "engine/assets/Texture.h"
#include "engine/core/Object.h"

namespace Engine {

// A texture cameras and Graphics draw into, and draws sample like any other. The
// device's target is made on first use and follows the size; Release frees it.
// Made by code and scripts (no asset file makes one).
class RenderTexture final : public Texture {
  ARBO_TYPE(RenderTexture, Texture)
 public:
  RenderTexture() = default;
  // depth 0: colour only; anything else adds depth and stencil.
  RenderTexture(int width, int height, int depth = 24);

  int width() const override { return mWidth; }
  int height() const override { return mHeight; }
  int depth() const { return mDepth; }
  // Sizes below 1 are refused (logged).
  void SetSize(int width, int height);
  void SetDepth(int depth);

  // Asks for the device's target now rather than at first use; false for a size below 1.
  bool Create();
  // True once Create was called or the device made the target.
  bool IsCreated() const { return mCreated; }
  void NoteCreated() const { mCreated = true; }
  // Frees the device's target; the next use makes a new one (its pixels are gone).
  void Release();

  // The target Texture2D::ReadPixels and Graphics draw into; none: the screen. Per run.
  static RenderTexture* active();
  static void SetActive(RenderTexture* target);

 private:
  int mWidth = 256;
  int mHeight = 256;
  int mDepth = 24;
  mutable bool mCreated = false;
};

}  // namespace Engine
