#pragma once
// The draw list: what one pass draws, as items of vertices and indices with a
// material, a texture, a render state and a sort key. Renderers fill it for each
// camera; other engine folders add items through the submitters of RenderSystem
// (the UI's canvases). Items are kept until the pass ends, then dropped.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"

namespace Engine {

class Material;
class Texture;

// Items draw by render queue, then sorting layer (its place in the layer list),
// then order in the layer, then distance (far first from queue 2500 on, near
// first below), then in the order they were added.
struct SortKey {
  int queue = 3000;
  int layer = 0;
  int order = 0;
  float distance = 0;  // along the camera's view; submitters choose their own
};

struct DrawItem {
  const Material* material = nullptr;  // none: the default sprite material
  const Texture* texture = nullptr;    // "_MainTex" instead of the material's; none: the material's
  std::optional<StencilState> stencil;  // instead of the material's
  std::optional<uint8_t> colorMask;     // instead of the material's
  // xMin, yMin, xMax, yMax in the vertices' own space: fragments outside are cut
  // (the shader's CLIP_RECT variant, with "_ClipRect").
  std::optional<Vector4> clipRect;
  std::optional<PixelRect> scissor;  // in the target's pixels
  Primitive primitive = Primitive::Triangles;
  SortKey key;

  // Set by the list.
  bool hasModel = false;  // vertices in their own space, drawn alone with this matrix
  glm::mat4 model{1};
  uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

class DrawList {
 public:
  // Vertices in the pass's space (world for a camera pass, pixels from the
  // bottom-left for the overlay) and indices into them (three a triangle, two a
  // line). An index past the vertices, or a count that does not fit the
  // primitive, refuses the item (error log) and answers false.
  bool Add(const DrawItem& settings, std::span<const Vertex> vertices, std::span<const uint32_t> indices);
  // The same with vertices in their own space and the matrix to the pass's space;
  // such an item never shares a draw call.
  bool AddWithMatrix(const DrawItem& settings, std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                     const glm::mat4& model);

  const std::vector<DrawItem>& items() const { return mItems; }
  const std::vector<Vertex>& vertices() const { return mVertices; }
  const std::vector<uint32_t>& indices() const { return mIndices; }
  size_t size() const { return mItems.size(); }
  void Clear();

  // Positions of the items in drawing order (stable: equal keys keep their order).
  std::vector<size_t> SortedOrder() const;

 private:
  std::vector<DrawItem> mItems;
  std::vector<Vertex> mVertices;
  std::vector<uint32_t> mIndices;
};

}  // namespace Engine
