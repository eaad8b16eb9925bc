#pragma once
#include <cstdint>

#include "engine/assets/TextureFormat.h"
#include "engine/core/Asset.h"

namespace Engine {

// Base of what a draw can sample: pictures (Texture2D) and render targets
// (RenderTexture, engine/render).
class Texture : public Asset {
  ARBO_TYPE(Texture, Asset)
 public:
  virtual int width() const = 0;
  virtual int height() const = 0;

  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  // Moves on whenever the device's copy must be sent again; the render side
  // compares it with the count it uploaded.
  uint64_t updateCount() const { return mUpdateCount; }

 protected:
  void MarkUpdated() { ++mUpdateCount; }

 private:
  uint64_t mUpdateCount = 1;
};

}  // namespace Engine
