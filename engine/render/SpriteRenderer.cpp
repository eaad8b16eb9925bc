/*
 * Turns a sprite into vertices and triangles for the draw list. Collect takes the quad from
 * LocalBounds, cuts it along x and y with a texture coordinate for each cut, then flips and
 * transforms the points and adds them with a material and sort key. Simple mode makes one cell
 * from 2x2 points; the other modes make nine cells from 4x4.
 */
#include "engine/render/SpriteRenderer.h"

#include <array>
#include <vector>

#include "engine/core/MathFields.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

const TypeInfo& SpriteRenderer::StaticType() {
  static const TypeInfo& t = TypeBuilder<SpriteRenderer>("SpriteRenderer").Done();
  return t;
}

Bounds SpriteRenderer::LocalBounds() const {
  if (!sprite) return {};
  if (drawMode == SpriteDrawMode::Simple) return sprite->bounds();
  // Here size replaces the sprite's own size, while the pivot stays a fraction of it.
  const Vector3 lo(-sprite->pivot.x * size.x, -sprite->pivot.y * size.y, 0);
  return Bounds::FromMinMax(lo, lo + Vector3(size.x, size.y, 0));
}

Bounds SpriteRenderer::bounds() const {
  const Transform* t = transform();
  return t ? LocalBounds().Transformed(t->localToWorldMatrix()) : Bounds{};
}

void SpriteRenderer::Collect(const CameraView& view, DrawList& list) {
  const Transform* t = transform();
  if (!sprite || !t) return;
  const Texture2D* texture = sprite->texture.get();
  const Rect r = sprite->textureRect();
  if (r.width <= 0 || r.height <= 0) return;
  // Without a texture the rect's own size is the divisor, which the check above has shown to be
  // over 0.
  const float texW = texture && texture->width() > 0 ? static_cast<float>(texture->width()) : r.width;
  const float texH = texture && texture->height() > 0 ? static_cast<float>(texture->height()) : r.height;

  // Cuts across the quad: x and y positions (own space) with their texture coordinates.
  const Bounds local = LocalBounds();
  const Vector3 lo = local.min(), hi = local.max();
  std::vector<float> xs{lo.x, hi.x}, ys{lo.y, hi.y}, us{r.x / texW, (r.x + r.width) / texW},
      vs{r.y / texH, (r.y + r.height) / texH};
  if (drawMode != SpriteDrawMode::Simple) {
    const Vector4 b = sprite->border;  // left, bottom, right, top
    const float unit = sprite->unitPixels();
    // The border is a fixed length in world units but a fixed number of pixels in the texture, so
    // only the middle cells stretch. With lo.x = -2, hi.x = 2, 20-pixel borders and 100 pixels per
    // unit, the cuts are -2, -1.8, 1.8 and 2.
    xs = {lo.x, lo.x + b.x / unit, hi.x - b.z / unit, hi.x};
    ys = {lo.y, lo.y + b.y / unit, hi.y - b.w / unit, hi.y};
    us = {r.x / texW, (r.x + b.x) / texW, (r.x + r.width - b.z) / texW, (r.x + r.width) / texW};
    vs = {r.y / texH, (r.y + b.y) / texH, (r.y + r.height - b.w) / texH, (r.y + r.height) / texH};
  }
  const glm::mat4 model = t->localToWorldMatrix();
  const Color32 tint = Color32::Of(color);
  std::vector<Vertex> vertices;
  for (size_t j = 0; j < ys.size(); ++j)
    for (size_t i = 0; i < xs.size(); ++i) {
      Vertex v;
      // Negating positions while keeping the texture coordinates mirrors the picture about the
      // pivot, which lies at 0.
      const float x = flipX ? -xs[i] : xs[i], y = flipY ? -ys[j] : ys[j];
      v.position = Vector3(model * glm::vec4(x, y, 0, 1));
      v.uv = {us[i], vs[j]};
      v.color = tint;
      vertices.push_back(v);
    }
  std::vector<uint32_t> indices;
  const uint32_t columns = static_cast<uint32_t>(xs.size());
  for (uint32_t j = 0; j + 1 < ys.size(); ++j)
    for (uint32_t i = 0; i + 1 < columns; ++i) {
      // Vertices are stored row by row. With 4 columns, cell i = 2, j = 1 has corners 6, 7, 10, 11
      // and gives triangles 6-7-11 and 6-11-10.
      const uint32_t a = j * columns + i, b = a + 1, c = a + columns, d = c + 1;
      indices.insert(indices.end(), {a, b, d, a, d, c});
    }

  RenderSystem& system = RenderSystem::Get();
  const Material* material = sharedMaterial() ? sharedMaterial().get() : &system.defaultMaterial();
  DrawItem item;
  item.material = material;
  item.texture = texture;
  item.key = KeyFor(*material, view, Vector3(model * glm::vec4(local.center, 1)));
  list.Add(item, vertices, indices);
}

}  // namespace Engine
