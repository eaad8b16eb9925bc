/*
 * Builds the quads and fans that draw a sprite in a rectangle, and tests pointer hits against its
 * alpha. OnPopulateMesh picks the path by type: one quad, a grid from AddGrid, or a partial shape
 * from AddFilled. UvOf turns the sprite's pixels into texture coordinates for all three, and
 * Segments cuts each grid axis separately. Sizes in canvas units come from dividing sprite pixels
 * by pixelsPerUnit, and the shown sprite is read through overrideSprite, so a swapped sprite
 * affects mesh, layout and hits alike.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MathFields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

const TypeInfo& Image::StaticType() {
  static const TypeInfo& t = TypeBuilder<Image>("Image", "Engine.UI.Image").Done();
  return t;
}

namespace {

// A stretch of one axis: where it is drawn and the texture coordinates it spans.
struct Segment {
  float p0, p1, u0, u1;
  bool inner;
};

struct AxisSpec {
  float min, max;            // drawn
  float borderLo, borderHi;  // drawn size of the border at each end
  float outerLo, outerHi;    // texture coordinates of the sprite's edges
  float innerLo, innerHi;    // of the border's inner edges
  float tile;                // drawn size of one repeat of the inner part (0: stretched)
};

// A tiled image of at most this many cells along an axis, so a tiny tile on a large
// rectangle stays a mesh of bounded size.
constexpr int kMaxTilesPerAxis = 100;

// Cuts one axis into low border, inner part and high border, in that order. A border of zero size
// yields no segment, and the inner part is absent when the borders use up the length.
std::vector<Segment> Segments(AxisSpec a) {
  const float size = a.max - a.min;
  if (a.borderLo + a.borderHi > size && a.borderLo + a.borderHi > 0) {
    // Borders too large for the rectangle shrink in proportion: 12 and 8 on a length of 10 give k
    // = 0.5, so 6 and 4, with no inner part left.
    const float k = size / (a.borderLo + a.borderHi);
    a.borderLo *= k;
    a.borderHi *= k;
  }
  std::vector<Segment> out;
  if (a.borderLo > 0) out.push_back({a.min, a.min + a.borderLo, a.outerLo, a.innerLo, false});
  const float lo = a.min + a.borderLo, hi = a.max - a.borderHi;
  if (hi > lo) {
    float tile = a.tile;
    // Past the limit the tile is enlarged to a hundredth of the length, so the repeats get bigger
    // instead of stopping short.
    if (tile > 0 && (hi - lo) / tile > kMaxTilesPerAxis) tile = (hi - lo) / kMaxTilesPerAxis;
    if (tile <= 0) {
      out.push_back({lo, hi, a.innerLo, a.innerHi, true});
    } else {
      // The last tile is cut, not squeezed: a length of 250 with tile 100 ends in a piece of 50, f
      // = 0.5, which spans half the inner texture range. The small tolerance keeps rounding from
      // adding a sliver at the end.
      for (float p = lo; p < hi - 1e-4f; p += tile) {
        const float end = std::min(p + tile, hi);
        const float f = (end - p) / tile;
        out.push_back({p, end, a.innerLo, a.innerLo + (a.innerHi - a.innerLo) * f, true});
      }
    }
  }
  if (a.borderHi > 0) out.push_back({a.max - a.borderHi, a.max, a.innerHi, a.outerHi, false});
  return out;
}

struct SpriteUv {
  Vector4 outer{0, 0, 1, 1};  // uMin, vMin, uMax, vMax
  Vector4 inner{0, 0, 1, 1};
  Vector4 border{0, 0, 0, 0};  // pixels: left, bottom, right, top
  Vector2 pixels{0, 0};        // the rect's size
};

// Without a usable texture the defaults stand: full coordinates, no border and a pixel size of
// zero, which makes a grid collapse to one stretched quad.
SpriteUv UvOf(const Sprite* sprite) {
  SpriteUv s;
  if (!sprite || !sprite->texture || sprite->texture->width() <= 0 || sprite->texture->height() <= 0) return s;
  const float w = static_cast<float>(sprite->texture->width()), h = static_cast<float>(sprite->texture->height());
  const Rect r = sprite->textureRect();
  s.pixels = {r.width, r.height};
  s.border = {std::max(0.0f, sprite->border.x), std::max(0.0f, sprite->border.y), std::max(0.0f, sprite->border.z),
              std::max(0.0f, sprite->border.w)};
  // Pixels over texture size: a sprite at x 32, 64 wide, in a texture 128 wide spans u 0.25 to
  // 0.75, and a left border of 16 puts the inner edge at 48 / 128 = 0.375.
  s.outer = {r.xMin() / w, r.yMin() / h, r.xMax() / w, r.yMax() / h};
  s.inner = {(r.xMin() + s.border.x) / w, (r.yMin() + s.border.y) / h, (r.xMax() - s.border.z) / w,
             (r.yMax() - s.border.w) / h};
  return s;
}

// Where a ray from c at the angle (degrees) leaves the rectangle.
Vector2 Exit(const Rect& r, Vector2 c, float degrees) {
  const float a = glm::radians(degrees);
  const Vector2 d{std::cos(a), std::sin(a)};
  // Distance along the ray to the side it heads for on one axis. A ray nearly parallel to that
  // axis's sides gets a huge distance, so the other axis decides the minimum.
  auto along = [](float d, float from, float lo, float hi) {
    if (d > 1e-6f) return (hi - from) / d;
    if (d < -1e-6f) return (lo - from) / d;
    return 1e30f;
  };
  const float t = std::min(along(d.x, c.x, r.xMin(), r.xMax()), along(d.y, c.y, r.yMin(), r.yMax()));
  return c + d * std::max(0.0f, t);
}

// Degrees from a to b going the way of sign, in [0, 360).
float Turn(float from, float to, float sign) {
  // fmod keeps the sign of its first argument, so a negative turn is lifted by 360: from 90 to 180
  // going clockwise is -90, hence 270.
  float d = std::fmod((to - from) * sign, 360.0f);
  return d < 0 ? d + 360 : d;
}

}  // namespace

// Compares pointers, not contents. Passing null ends the override and shows sprite again.
void Image::SetOverrideSprite(std::shared_ptr<Sprite> value) {
  if (mOverrideSprite == value) return;
  mOverrideSprite = std::move(value);
  SetAllDirty();
}

void Image::SetSprite(std::shared_ptr<Sprite> value) {
  if (sprite == value) return;
  sprite = std::move(value);
  SetAllDirty();
}

bool Image::hasBorder() const {
  const Sprite* s = overrideSprite().get();
  return s && (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0);
}

// Both parts fall back to 100, for a missing sprite and for a canvas that is absent or has no
// positive reference. A sprite with 200 pixels per unit on a reference of 100 gives 2, so 64
// pixels take 32 canvas units.
float Image::pixelsPerUnit() const {
  const Sprite* s = overrideSprite().get();
  const float spritePpu = s ? s->unitPixels() : 100.0f;
  const Canvas* c = canvas();
  const float reference = c && c->referencePixelsPerUnit > 0 ? c->referencePixelsPerUnit : 100.0f;
  return spritePpu / reference;
}

std::shared_ptr<Texture> Image::mainTexture() const {
  const Sprite* s = overrideSprite().get();
  return s ? s->texture : nullptr;
}

void Image::SetNativeSize() {
  const Sprite* s = overrideSprite().get();
  RectTransform* rt = rectTransform();
  if (!s || !rt) return;
  const Rect r = s->textureRect();
  const float ppu = pixelsPerUnit();
  // Anchors and size are both written before ApplyLayout, so the layout works from the new pair.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {r.width / ppu, r.height / ppu};
  rt->ApplyLayout();
  SetAllDirty();
}

float Image::preferredWidth() const {
  const Sprite* s = overrideSprite().get();
  if (!s) return 0;
  // Only the borders count for these types, as the inner part can stretch or repeat to any size:
  // borders of 10 and 10 at 2 pixels per unit ask for 10 units.
  if (type == Type::Sliced || type == Type::Tiled) return (s->border.x + s->border.z) / pixelsPerUnit();
  return s->textureRect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  const Sprite* s = overrideSprite().get();
  if (!s) return 0;
  if (type == Type::Sliced || type == Type::Tiled) return (s->border.y + s->border.w) / pixelsPerUnit();
  return s->textureRect().height / pixelsPerUnit();
}

// Shrinks the one side that is too long for the sprite and shares the freed space by the pivot. A
// square sprite in 200 by 100 gets a width of 100; pivot 0.5 moves it right by 50, pivot 0 keeps
// it at the left. Empty rectangles or sprites leave the rectangle as it is.
Rect Image::DrawingRect(bool keepAspect) const {
  Rect r = GetPixelAdjustedRect();
  const Sprite* s = overrideSprite().get();
  if (!keepAspect || !s || r.width <= 0 || r.height <= 0) return r;
  const Rect sr = s->textureRect();
  if (sr.width <= 0 || sr.height <= 0) return r;
  const RectTransform* rt = rectTransform();
  const Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
  const float spriteAspect = sr.width / sr.height;
  if (spriteAspect > r.width / r.height) {
    const float h = r.width / spriteAspect;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    const float w = r.height * spriteAspect;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  switch (type) {
    case Type::Simple: {
      const Rect r = DrawingRect(preserveAspect);
      const SpriteUv uv = UvOf(overrideSprite().get());
      vh.AddQuad(r.min(), r.max(), {uv.outer.x, uv.outer.y}, {uv.outer.z, uv.outer.w}, Color32::Of(color));
      break;
    }
    case Type::Sliced: AddGrid(vh, false); break;
    case Type::Tiled: AddGrid(vh, true); break;
    case Type::Filled: AddFilled(vh); break;
  }
}

void Image::AddGrid(VertexHelper& vh, bool tiled) const {
  const Rect r = GetPixelAdjustedRect();
  const SpriteUv uv = UvOf(overrideSprite().get());
  // A multiplier or unit ratio that is not positive falls back to 1, since the borders and tile
  // sizes are divided by it.
  const float ppu = multipliedPixelsPerUnit() > 0 ? multipliedPixelsPerUnit() : 1.0f;
  const Vector4 b = uv.border / ppu;
  const float tileX = tiled ? (uv.pixels.x - uv.border.x - uv.border.z) / ppu : 0;
  const float tileY = tiled ? (uv.pixels.y - uv.border.y - uv.border.w) / ppu : 0;
  const auto xs = Segments({r.xMin(), r.xMax(), b.x, b.z, uv.outer.x, uv.outer.z, uv.inner.x, uv.inner.z, tileX});
  const auto ys = Segments({r.yMin(), r.yMax(), b.y, b.w, uv.outer.y, uv.outer.w, uv.inner.y, uv.inner.w, tileY});
  const Color32 c = Color32::Of(color);
  for (const Segment& y : ys)
    for (const Segment& x : xs) {
      // Only the cell that is inner on both axes belongs to the centre; the edge cells are inner
      // on one axis and stay.
      if (!fillCenter && x.inner && y.inner) continue;
      vh.AddQuad({x.p0, y.p0}, {x.p1, y.p1}, {x.u0, y.u0}, {x.u1, y.u1}, c);
    }
}

void Image::AddFilled(VertexHelper& vh) const {
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  const Rect r = DrawingRect(preserveAspect);
  const SpriteUv uv = UvOf(overrideSprite().get());
  const Color32 c = Color32::Of(color);
  // Maps a position in the full rectangle to the sprite, so a partial fill uncovers the image
  // without squeezing it.
  auto uvAt = [&](Vector2 p) {
    const float fx = r.width != 0 ? (p.x - r.x) / r.width : 0, fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
    return Vector2{uv.outer.x + (uv.outer.z - uv.outer.x) * fx, uv.outer.y + (uv.outer.w - uv.outer.y) * fy};
  };
  // Wraps any origin into 0 to 3, negatives included: -1 becomes 3 and 5 becomes 1.
  const int origin = ((fillOrigin % 4) + 4) % 4;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Vector2 lo = r.min(), hi = r.max();
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    // At amount 0.25 a width of 200 draws 50, measured from the low side for an even origin and
    // from the high side for an odd one.
    const float size = (hi[axis] - lo[axis]) * amount;
    if (origin % 2 == 0) hi[axis] = lo[axis] + size;
    else lo[axis] = hi[axis] - size;
    vh.AddQuad(lo, hi, uvAt(lo), uvAt(hi), c);
    return;
  }
  // A fan about the centre from the start angle through the sweep; clockwise turns negatively.
  Vector2 centre;
  float start = 0, range = 360;
  const Vector2 mid = (r.min() + r.max()) * 0.5f;
  const float sign = fillClockwise ? -1.0f : 1.0f;
  if (fillMethod == FillMethod::Radial90) {
    static const Vector2 kCorner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    centre = {r.x + r.width * kCorner[origin].x, r.y + r.height * kCorner[origin].y};
    range = 90;
    // Both directions cover the same quarter from opposite ends: at origin 0 clockwise starts at
    // 90 degrees and turns to 0, counter-clockwise starts at 0 and turns to 90.
    start = 90.0f - 90.0f * origin - (fillClockwise ? 0 : 90);
  } else if (fillMethod == FillMethod::Radial180) {
    static const Vector2 kEdge[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    centre = {r.x + r.width * kEdge[origin].x, r.y + r.height * kEdge[origin].y};
    range = 180;
    start = 180.0f - 90.0f * origin - (fillClockwise ? 0 : 180);
  } else {
    centre = mid;
    start = -90.0f + 90.0f * origin;
  }
  const float sweep = range * amount;
  // The rim is stored as turn and point, beginning where the start ray leaves the rectangle.
  // Corners inside the sweep must join it, or the fan would cut straight across them.
  std::vector<std::pair<float, Vector2>> rim{{0.0f, Exit(r, centre, start)}};
  for (Vector2 corner : {r.min(), Vector2{r.xMin(), r.yMax()}, r.max(), Vector2{r.xMax(), r.yMin()}}) {
    const Vector2 d = corner - centre;
    // A corner lying on the centre has no direction, so it cannot be placed on the rim.
    if (glm::length(d) < 1e-4f) continue;
    const float turn = Turn(start, glm::degrees(std::atan2(d.y, d.x)), sign);
    // The margins drop corners that coincide with the first or last rim point and would give
    // triangles of no area.
    if (turn > 1e-3f && turn < sweep - 1e-3f) rim.emplace_back(turn, corner);
  }
  std::sort(rim.begin(), rim.end(), [](auto& a, auto& b) { return a.first < b.first; });
  rim.emplace_back(sweep, Exit(r, centre, start + sign * sweep));
  const int first = vh.currentVertCount();
  vh.AddVert({centre.x, centre.y, 0}, c, uvAt(centre));
  for (auto& [turn, p] : rim) vh.AddVert({p.x, p.y, 0}, c, uvAt(p));
  // Vertex first is the centre and the rim follows it, so n rim points make n - 1 triangles. A
  // half Radial360 fill of a square from the bottom has turns 0, 45, 135 and 180, hence three.
  for (int i = 1; i + 1 < static_cast<int>(rim.size()) + 1; ++i) vh.AddTriangle(first, first + i, first + i + 1);
}

// With no sprite, texture or rectangle to sample, the hit is accepted; a point that cannot be
// projected into the rectangle is refused.
bool Image::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
  if (alphaHitTestMinimumThreshold <= 0) return true;
  const Sprite* s = overrideSprite().get();
  const RectTransform* rt = rectTransform();
  if (!s || !s->texture || !rt) return true;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) return false;
  const Rect r = DrawingRect(preserveAspect && (type == Type::Simple || type == Type::Filled));
  if (r.width <= 0 || r.height <= 0) return false;
  const Rect sr = s->textureRect();
  const float fx = std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f), fy = std::clamp((local.y - r.y) / r.height, 0.0f, 1.0f);
  // Scaling by size minus one keeps the rounded pixel inside the sprite: at width 64, fx = 1 gives
  // offset 63, not 64.
  const int px = static_cast<int>(sr.x + fx * (sr.width - 1) + 0.5f), py = static_cast<int>(sr.y + fy * (sr.height - 1) + 0.5f);
  return s->texture->GetPixel(px, py).a >= alphaHitTestMinimumThreshold;
}

}  // namespace Engine
