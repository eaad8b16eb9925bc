/*
 * Cuts a sprite out of a given texture and keeps it, so that later calls with the same texture can
 * reuse it.
 */
#include "framework/dynamic/SpriteInfo.h"

#include <algorithm>

#include "framework/dynamic/LiveAsset.h"

std::shared_ptr<Engine::Sprite> SpriteInfo::CreateSprite(const std::shared_ptr<Engine::Texture2D>& source,
                                                         bool forceReload) {
  if (!IsLiveAsset(source)) return nullptr;
  // A sprite of another texture would show that texture's pixels.
  if (sprite && sprite->texture == source && IsLiveAsset(sprite->texture) && !isDirty && !forceReload) return sprite;
  isDirty = false;
  const float width = static_cast<float>(source->width()), height = static_cast<float>(source->height());
  Engine::Rect r = rect;
  if (r.width == 0 || r.height == 0) r = {0, 0, width, height};
  // Clamps the edges, not the size: in a texture 100 wide, x = -10 with width 50 gives edges 0 and
  // 40, so width 40. A rectangle wholly outside ends with size 0, not a negative one.
  const float x0 = std::max(r.x, 0.0f), y0 = std::max(r.y, 0.0f);
  const float x1 = std::min(r.x + r.width, width), y1 = std::min(r.y + r.height, height);
  r = {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
  auto made = Engine::Sprite::Create(source, r, pivot, 100, border);
  made->SetName(name.empty() ? source->GetName() : name);
  sprite = made;
  return made;
}
