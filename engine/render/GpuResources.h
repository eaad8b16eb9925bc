#pragma once
// The device's copies of textures and render textures, made on first draw and
// sent again when the asset's update count moves on. Assets know nothing of the
// device: entries are kept by object and life token, and Sweep frees the copies
// of assets that are gone. Main thread.
#include <memory>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderStats.h"

namespace Engine {

class Texture;
class Texture2D;
class RenderTexture;

class GpuResources {
 public:
  // What draws sample for the texture: 0 for none, an empty picture, or one over
  // the device's size limit (an error once per change of the texture).
  GpuId TextureOf(RenderDevice& device, const Texture* texture, RenderStats& stats);
  // The device target of the render texture; 0 when it cannot be made.
  GpuId TargetOf(RenderDevice& device, const RenderTexture& target);

  // Frees the copies of assets freed since, and of render textures released.
  void Sweep(RenderDevice& device);
  // Frees every copy on the device.
  void ReleaseAll(RenderDevice& device);
  // Drops every entry without asking the device (it is gone).
  void Forget() {
    mTextures.clear();
    mTargets.clear();
  }

 private:
  struct Entry {
    std::shared_ptr<LifeToken> token;
    GpuId id = 0;
    uint64_t updateCount = 0;
    int width = 0, height = 0;
    int format = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
  };
  GpuId Upload(RenderDevice& device, const Texture2D& texture, RenderStats& stats);
  bool WithinLimit(RenderDevice& device, const Texture& texture, Entry& entry);
  static void Sample(RenderDevice& device, GpuId id, const Texture& texture, Entry& entry);

  std::unordered_map<const Object*, Entry> mTextures;
  std::unordered_map<const Object*, Entry> mTargets;
};

}  // namespace Engine
