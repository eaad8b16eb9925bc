/*
 * Turns engine textures into device ids at draw time. TextureOf picks the route by the texture's
 * type: pictures go through Upload, render textures through TargetOf. Both hold an Entry up
 * against the asset's life token and update count, and reuse the device copy, refresh it or build
 * it anew. Sampling settings are compared separately, so changing a filter costs no pixel upload.
 * Sweep and ReleaseAll are the way back, giving ids to the device before their entries go.
 */
#include "engine/render/GpuResources.h"

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

// The limit itself passes: at 4096, a 4096 x 4096 texture is fine and 4097 x 16 is not. On failure
// the entry's update count marks the change already reported, so callers must leave the id at 0
// for that count not to read as a finished upload.
bool GpuResources::WithinLimit(RenderDevice& device, const Texture& texture, Entry& entry) {
  const int limit = device.MaxTextureSize();
  if (texture.width() <= limit && texture.height() <= limit) return true;
  // Once per change of the texture, not once a frame.
  if (entry.updateCount != texture.updateCount()) {
    entry.updateCount = texture.updateCount();
    Log::Error(texture.GetType().name + " \"" + Log::Quote(texture.GetName()) + "\": " + Format::Int(texture.width()) +
               " x " + Format::Int(texture.height()) + " is over the device's limit of " + Format::Int(limit) +
               " a side; it draws as none");
  }
  return false;
}

// The entry mirrors what the device was last told, which saves a call when nothing changed. It has
// to be reset whenever the device texture is replaced.
void GpuResources::Sample(RenderDevice& device, GpuId id, const Texture& texture, Entry& entry) {
  if (entry.filter == texture.filterMode && entry.wrap == texture.wrapMode) return;
  device.SetSampling(id, texture.filterMode, texture.wrapMode);
  entry.filter = texture.filterMode;
  entry.wrap = texture.wrapMode;
}

GpuId GpuResources::Upload(RenderDevice& device, const Texture2D& texture, RenderStats& stats) {
  Entry& entry = mTextures[&texture];
  // The map is keyed by address, and a new texture can land where a freed one was. A differing
  // token exposes that, and the old copy goes before the entry is reused.
  if (entry.token != texture.Token()) {
    if (entry.id) device.DestroyTexture(entry.id);
    entry = Entry{};
    entry.token = texture.Token();
  }
  if (texture.width() < 1 || texture.height() < 1) return 0;
  if (!WithinLimit(device, texture, entry)) {
    if (entry.id) device.DestroyTexture(entry.id);
    entry.id = 0;
    return 0;
  }
  // Settings can change without the pixels doing so, hence Sample on this path too.
  if (entry.id && entry.updateCount == texture.updateCount()) {
    Sample(device, entry.id, texture, entry);
    return entry.id;
  }
  // A non-readable picture whose pixels went once the device had them has nothing to send again.
  if (!texture.HasPixels()) return 0;
  const int format = static_cast<int>(texture.format());
  const bool sameShape = entry.id && entry.width == texture.width() && entry.height == texture.height() && entry.format == format;
  const Texture2D::Region& changed = texture.changedRegion();
  const size_t bpp = static_cast<size_t>(BytesPerPixel(texture.format()));
  // The region is half open. With 4 bytes a pixel, a picture 8 wide and a change of x 2 to 5, y 1
  // to 3, w is 3 and h is 2: the rows start at bytes 40 and 72 and land in the 24-byte block at 0
  // and 12.
  if (sameShape && !changed.Empty()) {
    // Only the rows and columns that changed; the device takes one tight block.
    const int w = changed.x1 - changed.x0, h = changed.y1 - changed.y0;
    std::vector<uint8_t> block(static_cast<size_t>(w) * static_cast<size_t>(h) * bpp);
    const uint8_t* pixels = texture.pixelData();
    for (int r = 0; r < h; ++r) {
      const size_t from = (static_cast<size_t>(changed.y0 + r) * static_cast<size_t>(texture.width()) +
                           static_cast<size_t>(changed.x0)) * bpp;
      std::copy(pixels + from, pixels + from + static_cast<size_t>(w) * bpp, block.begin() + static_cast<long>(static_cast<size_t>(r) * static_cast<size_t>(w) * bpp));
    }
    device.UpdateTexture(entry.id, changed.x0, changed.y0, w, h, block.data());
  } else if (!sameShape) {
    if (entry.id) device.DestroyTexture(entry.id);
    entry.id = device.CreateTexture(texture.width(), texture.height(), texture.format(), texture.pixelData());
    entry.width = texture.width();
    entry.height = texture.height();
    entry.format = format;
    // The starting settings of a new device texture, so the Sample call below sends only what
    // differs from them.
    entry.filter = FilterMode::Bilinear;
    entry.wrap = TextureWrapMode::Clamp;
  }
  // Both calls must follow the upload, which reads the region and the pixels.
  texture.ClearChangedRegion();
  texture.DeviceTookPixels();
  entry.updateCount = texture.updateCount();
  ++stats.textureUploads;
  Sample(device, entry.id, texture, entry);
  return entry.id;
}

GpuId GpuResources::TextureOf(RenderDevice& device, const Texture* texture, RenderStats& stats) {
  if (!texture) return 0;
  if (const auto* picture = dynamic_cast<const Texture2D*>(texture)) return Upload(device, *picture, stats);
  if (const auto* target = dynamic_cast<const RenderTexture*>(texture)) {
    const GpuId id = TargetOf(device, *target);
    if (!id) return 0;
    const GpuId color = device.TargetTexture(id);
    // A render texture's sampling is tracked in its target entry, which TargetOf has just brought
    // up to date.
    Sample(device, color, *target, mTargets[target]);
    return color;
  }
  return 0;
}

// A target is never resized in place: a new token or update count destroys it and makes another,
// so what was drawn in it is lost.
GpuId GpuResources::TargetOf(RenderDevice& device, const RenderTexture& target) {
  Entry& entry = mTargets[&target];
  if (entry.token != target.Token() || entry.updateCount != target.updateCount()) {
    if (entry.id) device.DestroyTarget(entry.id);
    auto token = target.Token();
    entry = Entry{};
    entry.token = token;
    if (target.width() < 1 || target.height() < 1 || !WithinLimit(device, target, entry)) return 0;
    entry.id = device.CreateTarget(target.width(), target.height(), target.depth() != 0);
    entry.updateCount = target.updateCount();
    entry.width = target.width();
    entry.height = target.height();
    target.NoteCreated();
  }
  return entry.id;
}

void GpuResources::Sweep(RenderDevice& device) {
  for (auto it = mTextures.begin(); it != mTextures.end();) {
    if (it->second.token && it->second.token->object) {
      ++it;
      continue;
    }
    if (it->second.id) device.DestroyTexture(it->second.id);
    it = mTextures.erase(it);
  }
  for (auto it = mTargets.begin(); it != mTargets.end();) {
    // The cast relies on mTargets being filled from render textures alone. An entry goes when its
    // object is gone, or when the texture is no longer created and its count has moved on. One
    // refused for size keeps its matching count, and so stays without repeating the error.
    const auto* target = it->second.token ? static_cast<const RenderTexture*>(it->second.token->object) : nullptr;
    if (target && (target->IsCreated() || it->second.updateCount == target->updateCount())) {
      ++it;
      continue;
    }
    if (it->second.id) device.DestroyTarget(it->second.id);
    it = mTargets.erase(it);
  }
}

// Ids are destroyed first, since Forget drops the only record of them here.
void GpuResources::ReleaseAll(RenderDevice& device) {
  for (auto& [object, entry] : mTextures)
    if (entry.id) device.DestroyTexture(entry.id);
  for (auto& [object, entry] : mTargets)
    if (entry.id) device.DestroyTarget(entry.id);
  Forget();
}

}  // namespace Engine
