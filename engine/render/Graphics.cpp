/*
 * Builds small pieces of geometry for drawing from code and hands them to the RenderSystem by two
 * routes. DrawLine and DrawQuad take 3D points and go through Submit, which adds to the pass under
 * way or queues the draw with its layer. DrawTexture, DrawPixelLine and Blit work in target pixels
 * and pass a local DrawList straight to DrawNow. The remaining functions relay counters and the
 * device's size limit.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Screen.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace Engine {

namespace {

// Two triangles sharing the diagonal from corner 0 to corner 2, so the corners must run round the
// edge, not row by row.
const uint32_t kQuad[] = {0, 1, 2, 0, 2, 3};
const uint32_t kLine[] = {0, 1};

// Joins the pass being drawn, or waits for this frame's passes.
void Submit(RenderSystem::Immediate draw) {
  RenderSystem& system = RenderSystem::Get();
  // Inside a pass the draw goes straight into that list and its layer is not consulted.
  if (DrawList* pass = system.currentPass()) {
    pass->Add(draw.item, draw.vertices, draw.indices);
    return;
  }
  system.AddImmediate(std::move(draw));
}

// A quad in a target's pixels, uv over the whole texture.
std::array<Vertex, 4> PixelQuad(const Rect& r, const Color& tint) {
  // Corners run (xMin, yMin), (xMin, yMax), (xMax, yMax), (xMax, yMin), the order kQuad needs,
  // with v growing along y.
  const Color32 c = Color32::Of(tint);
  return {Vertex{{r.xMin(), r.yMin(), 0}, {0, 0}, c}, Vertex{{r.xMin(), r.yMax(), 0}, {0, 1}, c},
          Vertex{{r.xMax(), r.yMax(), 0}, {1, 1}, c}, Vertex{{r.xMax(), r.yMin(), 0}, {1, 0}, c}};
}

}  // namespace

void Graphics::DrawLine(const Vector3& from, const Vector3& to, const Color& color, int layer) {
  RenderSystem::Immediate draw;
  const Color32 c = Color32::Of(color);
  draw.vertices = {Vertex{from, {0, 0}, c}, Vertex{to, {1, 1}, c}};
  draw.indices.assign(std::begin(kLine), std::end(kLine));
  draw.item.primitive = Primitive::Lines;
  // A line carries no material of its own, so it sorts by the default material's queue.
  draw.item.key.queue = RenderSystem::Get().defaultMaterial().queue();
  draw.layer = layer;
  Submit(std::move(draw));
}

void Graphics::DrawQuad(const std::array<Vector3, 4>& corners, const Color& color,
                        const std::shared_ptr<Texture>& texture, const std::shared_ptr<Material>& material, int layer) {
  RenderSystem::Immediate draw;
  const Color32 c = Color32::Of(color);
  // Paired with the corners by index: corners[0] gets uv (0, 0) and corners[2] gets (1, 1). A
  // caller starting at another corner turns the picture.
  const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) draw.vertices.push_back(Vertex{corners[static_cast<size_t>(i)], uv[i], c});
  draw.indices.assign(std::begin(kQuad), std::end(kQuad));
  // The item has only raw pointers. These shared ones travel with a queued draw and keep the
  // material and texture alive until it is used.
  draw.material = material;
  draw.texture = texture;
  draw.item.material = material.get();
  draw.item.texture = texture.get();
  draw.item.key.queue = (material ? *material : RenderSystem::Get().defaultMaterial()).queue();
  draw.layer = layer;
  Submit(std::move(draw));
}

// Goes to whichever render texture is active at the time of the call. The item's raw pointers are
// covered by the caller's references while DrawNow runs.
void Graphics::DrawTexture(const Rect& pixels, const std::shared_ptr<Texture>& texture, const Color& tint,
                           const std::shared_ptr<Material>& material) {
  DrawList list;
  DrawItem item;
  item.material = material.get();
  item.texture = texture.get();
  const auto quad = PixelQuad(pixels, tint);
  list.Add(item, quad, kQuad);
  RenderSystem::Get().DrawNow(RenderTexture::active(), list);
}

void Graphics::DrawPixelLine(const Vector2& from, const Vector2& to, const Color& color) {
  DrawList list;
  DrawItem item;
  item.primitive = Primitive::Lines;
  const Color32 c = Color32::Of(color);
  const Vertex line[] = {Vertex{{from, 0}, {0, 0}, c}, Vertex{{to, 0}, {1, 1}, c}};
  list.Add(item, line, kLine);
  RenderSystem::Get().DrawNow(RenderTexture::active(), list);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, RenderTexture* dest,
                    const std::shared_ptr<Material>& material) {
  DrawList list;
  DrawItem item;
  item.material = material.get();
  item.texture = source.get();
  // The quad fills the destination, or the screen when dest is null, so a source of another shape
  // is stretched. A 256 x 128 dest gives a quad from (0, 0) to (256, 128). The active render
  // texture plays no part in the choice.
  const float w = static_cast<float>(dest ? dest->width() : Screen::width());
  const float h = static_cast<float>(dest ? dest->height() : Screen::height());
  const auto quad = PixelQuad({0, 0, w, h}, Color{});
  list.Add(item, quad, kQuad);
  RenderSystem::Get().DrawNow(dest, list);
}

RenderStats Graphics::stats() { return RenderSystem::Get().stats(); }

// Adds to the frame's running counters, so several calls in one frame sum up.
void Graphics::CountMeshRebuilt(int count) { RenderSystem::Get().frameStats().meshesRebuilt += count; }

int Graphics::maxTextureSize() { return RenderSystem::Get().CurrentDevice().MaxTextureSize(); }

}  // namespace Engine
