/*
 * Turns a sorted draw list into device draws, merging neighbours that can share one. A run starts
 * at the first undrawn item and grows while SameBatch holds; its first item then supplies the
 * material, state, clip and scissor for the whole run. The vertex and index vectors are reused, so
 * a merged command's pointers hold only until the next merged run refills them. The caller has to
 * have bound the target and set passScissor on the device before calling.
 */
#include "engine/render/DrawBatcher.h"

#include <algorithm>
#include <vector>

#include "engine/render/Material.h"

namespace Engine {

namespace {

struct Resolved {
  const Material* material;
  const Texture* texture;
};

// Defaults are filled in before SameBatch compares, so an item with no material can share a draw
// with one that names the default, and an item's own texture matches the same texture set on the
// material.
Resolved Resolve(const DrawItem& item, const Material& fallback) {
  const Material* m = item.material ? item.material : &fallback;
  return {m, item.texture ? item.texture : m->mainTexture.get()};
}

// Overrides are compared as given: an unset stencil differs from one set to the material's own
// value. Sort keys need no check, since the items are already neighbours in drawing order.
bool SameBatch(const DrawItem& a, const DrawItem& b, const Material& fallback) {
  if (a.hasModel || b.hasModel) return false;
  const Resolved ra = Resolve(a, fallback), rb = Resolve(b, fallback);
  return ra.material == rb.material && ra.texture == rb.texture && a.stencil == b.stencil &&
         a.colorMask == b.colorMask && a.clipRect == b.clipRect && a.scissor == b.scissor && a.primitive == b.primitive;
}

// Rects that do not overlap give zero size: 0..10 and 20..30 make x0 20 and x1 10, so the width is
// 0, which cuts everything.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

UniformValue Vec4(std::string_view name, float x, float y, float z, float w) {
  UniformValue u;
  u.name = name;
  u.size = 4;
  u.value[0] = x;
  u.value[1] = y;
  u.value[2] = z;
  u.value[3] = w;
  return u;
}

}  // namespace

void DrawBatcher::Draw(Context& context, const DrawList& list, const glm::mat4& viewProjection,
                       const PixelRect& passScissor, bool overlay) {
  const std::vector<size_t> order = list.SortedOrder();
  const std::vector<DrawItem>& items = list.items();
  const std::vector<Vertex>& allVertices = list.vertices();
  const std::vector<uint32_t>& allIndices = list.indices();
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UniformValue> uniforms;
  std::vector<TextureBinding> textures;
  const std::vector<std::string> clipKeyword = {"CLIP_RECT"};
  std::optional<PixelRect> scissor;  // what the device has, beyond the pass's own

  for (size_t i = 0; i < order.size();) {
    const DrawItem& first = items[order[i]];
    size_t end = i + 1;
    while (end < order.size() && SameBatch(first, items[order[end]], context.defaultMaterial)) ++end;

    const Resolved r = Resolve(first, context.defaultMaterial);
    const ShaderSource& shader = r.material->source();
    RenderState state = r.material->renderState();
    if (first.stencil) state.stencil = *first.stencil;
    if (first.colorMask) state.colorMask = *first.colorMask;
    if (overlay) {
      state.depthTest = CompareFunction::Disabled;
      state.depthWrite = false;
    }
    uint32_t mask = ShaderRegistry::KeywordMask(shader, r.material->shaderKeywords);
    if (first.clipRect) mask |= ShaderRegistry::KeywordMask(shader, clipKeyword);

    DrawCommand command;
    command.program = context.programs.Program(context.device, shader, mask);
    command.primitive = first.primitive;
    command.state = state;
    command.matrix = first.hasModel ? viewProjection * first.model : viewProjection;
    // A single item is drawn straight from the list's arrays without a copy; its indices already
    // count from its own first vertex.
    if (end == i + 1) {
      command.vertices = allVertices.data() + first.firstVertex;
      command.vertexCount = first.vertexCount;
      command.indices = allIndices.data() + first.firstIndex;
      command.indexCount = first.indexCount;
    } else {
      vertices.clear();
      indices.clear();
      for (size_t k = i; k < end; ++k) {
        const DrawItem& item = items[order[k]];
        // Indices count from their item's first vertex, so they are moved by what the buffer
        // already holds: after an item of 4 vertices, index 2 of the next becomes 6.
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), allVertices.begin() + item.firstVertex,
                        allVertices.begin() + item.firstVertex + item.vertexCount);
        for (uint32_t n = 0; n < item.indexCount; ++n) indices.push_back(base + allIndices[item.firstIndex + n]);
      }
      command.vertices = vertices.data();
      command.vertexCount = vertices.size();
      command.indices = indices.data();
      command.indexCount = indices.size();
    }

    const Material& m = *r.material;
    uniforms.clear();
    uniforms.push_back(Vec4("_Color", m.color.r, m.color.g, m.color.b, m.color.a));
    for (auto& [name, value] : m.floats) {
      UniformValue u;
      u.name = name;
      u.size = 1;
      u.value[0] = value;
      uniforms.push_back(u);
    }
    for (auto& [name, v] : m.vectors) uniforms.push_back(Vec4(name, v.x, v.y, v.z, v.w));
    if (first.clipRect) {
      const Vector4& c = *first.clipRect;
      uniforms.push_back(Vec4("_ClipRect", c.x, c.y, c.z, c.w));
    }
    command.uniforms = uniforms;
    textures.clear();
    textures.push_back({"_MainTex", context.gpu.TextureOf(context.device, r.texture, context.stats)});
    for (auto& [name, texture] : m.textures)
      textures.push_back({name, context.gpu.TextureOf(context.device, texture.get(), context.stats)});
    command.textures = textures;

    // scissor starts empty, standing for passScissor, so runs without one of their own cost no
    // device call until a run with a scissor has been drawn.
    if (first.scissor != scissor) {
      const PixelRect rect = first.scissor ? Intersect(*first.scissor, passScissor) : passScissor;
      context.device.SetScissor(&rect);
      scissor = first.scissor;
    }
    context.device.Draw(command);

    RenderStats& s = context.stats;
    ++s.drawCalls;
    s.items += static_cast<int>(end - i);
    s.vertices += static_cast<int>(command.vertexCount);
    if (command.primitive == Primitive::Lines)
      s.lines += static_cast<int>(command.indexCount / 2);
    else
      s.triangles += static_cast<int>(command.indexCount / 3);
    i = end;
  }
  // Leaves the pass's rect in place for whatever draws next, if the last run had changed it.
  if (scissor) context.device.SetScissor(&passScissor);
}

}  // namespace Engine
