/*
 * Lays out a string through a text generator and turns the resulting glyph quads into a mesh with
 * one part per atlas. Drawing and measuring use separate generators fed with the same settings.
 * The drawn generator's layout count ties layout and mesh together: UpdateGeometry records it, and
 * GeometryStale compares it to see whether the mesh is behind.
 */
#include "engine/ui/Text.h"

#include <map>

#include "engine/core/MathFields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/text/GlyphAtlas.h"

namespace Engine {

const TypeInfo& Text::StaticType() {
  static const TypeInfo& t = TypeBuilder<Text>("Text", "Engine.UI.Text").Done();
  return t;
}

Text::Text() : font(Font::System(Font::kDefaultFamily)) {}

void Text::SetText(const std::string& value) {
  // An equal string returns early, which spares a rebuild of the mesh and the layout.
  if (text == value) return;
  text = value;
  SetVerticesDirty();
  SetLayoutDirty();
}

TextGenerationSettings Text::GenerationSettings() const {
  TextGenerationSettings s;
  s.font = font;
  s.fontSize = fontSize;
  s.fontStyle = fontStyle;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.color = color;
  s.alignment = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.resizeTextForBestFit = resizeTextForBestFit;
  s.resizeTextMinSize = resizeTextMinSize;
  s.resizeTextMaxSize = resizeTextMaxSize;
  // The rectangle is part of the request, so a resized text asks for a different layout even when
  // its string is the same.
  s.rect = GetPixelAdjustedRect();
  return s;
}

const TextLayout& Text::cachedLayout() {
  if (!font) return mEmpty;
  return mGenerator.Populate(text, GenerationSettings());
}

std::shared_ptr<Texture> Text::mainTexture() const {
  // Reads the last layout without making a new one; before the first layout with quads there may
  // be no atlas, hence the check for empty.
  const TextLayout& layout = mGenerator.layout();
  return font && !layout.atlases.empty() ? layout.atlases.front()->texture() : nullptr;
}

bool Text::GeometryStale() {
  if (!font) return false;
  // Called for its effect: it brings the layout up to date, so the count below reflects the
  // present fields.
  cachedLayout();
  return mGenerator.layoutCount() != mBuiltLayout;
}

void Text::UpdateGeometry(GraphicMesh& out) {
  out.Clear();
  const TextLayout& layout = cachedLayout();
  // Read after cachedLayout, which may itself lay out; an earlier count would leave the new mesh
  // looking stale.
  mBuiltLayout = mGenerator.layoutCount();
  // One part per atlas, in the order the atlases first appear.
  std::map<uint32_t, std::vector<const TextQuad*>> byAtlas;
  // The pointers refer into the layout's quads, so the layout must not be redone before the loops
  // below end.
  for (const TextQuad& q : layout.quads) byAtlas[q.atlas].push_back(&q);
  for (auto& [atlas, quads] : byAtlas) {
    GraphicMesh::Part part;
    part.texture = layout.atlases[atlas]->texture();
    part.firstIndex = static_cast<uint32_t>(out.indices.size());
    for (const TextQuad* q : quads) {
      // Indices count from the start of the whole mesh, not of the part: the second quad has base
      // 4 and gives 4, 5, 6, 6, 7, 4.
      const uint32_t base = static_cast<uint32_t>(out.vertices.size());
      const Color32 c = Color32::Of(q->color);
      // The atlas's rows run from the top; the device's texture coordinates from the bottom.
      const float v0 = 1 - q->uvMin.y, v1 = 1 - q->uvMax.y;
      out.vertices.push_back({{q->min.x, q->min.y, 0}, {q->uvMin.x, v0}, c});
      out.vertices.push_back({{q->min.x, q->max.y, 0}, {q->uvMin.x, v1}, c});
      out.vertices.push_back({{q->max.x, q->max.y, 0}, {q->uvMax.x, v1}, c});
      out.vertices.push_back({{q->max.x, q->min.y, 0}, {q->uvMax.x, v0}, c});
      for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) out.indices.push_back(base + i);
    }
    // The part's share is what was added since firstIndex; one quad gives 6.
    part.indexCount = static_cast<uint32_t>(out.indices.size()) - part.firstIndex;
    out.parts.push_back(std::move(part));
  }
}

float Text::preferredWidth() const {
  if (!font) return 0;
  // Asks the measuring generator, which leaves the drawn layout and its count alone.
  return mMeasure.GetPreferredWidth(text, GenerationSettings());
}

float Text::preferredHeight() const {
  if (!font) return 0;
  return mMeasure.GetPreferredHeight(text, GenerationSettings());
}

}  // namespace Engine
