#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Rect.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/VertexHelper.h"

namespace Engine {

class Camera;
class Canvas;
class Material;
class Texture;

// Something a canvas shows and a ray caster can hit: its RectTransform's
// rectangle (less raycastPadding: left, bottom, right, top) in its colour. Images
// and texts build on it. The dirty flags tell the drawer what to build again;
// SetLayoutDirty asks the layout above for a rebuild. The drawer walks the
// graphics of each canvas (GraphicRegistry) and builds those marked dirty
// (CanvasRenderer): OnPopulateMesh fills the mesh, in the graphic's own space.
class Graphic : public UIBehaviour {
  ARBO_TYPE(Graphic, UIBehaviour)
 public:
  Color color;
  bool raycastTarget = true;
  Vector4 raycastPadding{0, 0, 0, 0};
  std::shared_ptr<Material> material;  // none: the UI's default ("TGShader/Color")
  static constexpr auto SerialisedFields() {
    using G = Graphic;
    return std::tuple{FieldDef{"color", &G::color}, FieldDef{"raycastTarget", &G::raycastTarget},
                      FieldDef{"raycastPadding", &G::raycastPadding}, FieldDef{"material", &G::material}};
  }

  // The texture its mesh samples; none draws white (times the vertex colours).
  virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }
  void SetMaterial(std::shared_ptr<Material> value);
  // Its rectangle, relative to the pivot, as the mesh is built in.
  Rect GetPixelAdjustedRect() const;
  // Sizes the rectangle to what it shows unscaled (images, raw images); nothing here.
  virtual void SetNativeSize() {}

  // The nearest enabled canvas above; none outside a canvas or while disabled.
  Canvas* canvas() const;
  // Hierarchy order below the root canvas (higher is drawn later, on top); -1 when not on one.
  int depth() const;

  void SetColor(const Color& value);
  void SetAllDirty();
  void SetLayoutDirty();
  void SetVerticesDirty();
  void SetMaterialDirty();
  bool IsVerticesDirty() const { return mVerticesDirty; }
  bool IsMaterialDirty() const { return mMaterialDirty; }
  // The drawer has built what was dirty.
  void ClearDirty();

  // What the controls' transitions ask of the drawing, on top of color: a tint and
  // an alpha (a toggle's checkmark). They take the target at once; fading over
  // the duration is the drawing's.
  const Color& crossFadeColor() const { return mCrossFadeColor; }
  float crossFadeAlpha() const { return mCrossFadeAlpha; }
  void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

  // The cross-fade as drawn now: from where it stood towards the target over the
  // duration asked, on the scaled or the unscaled clock.
  Color DrawnCrossFadeColor() const;
  float DrawnCrossFadeAlpha() const;
  bool CrossFading() const;

  // The mesh as last built, and a rebuild (OnPopulateMesh, or UpdateGeometry's own).
  const GraphicMesh& mesh() const { return mMesh; }
  void Rebuild();
  // True when the mesh must be built again for a reason the dirty flags do not see
  // (a text whose layout moved); asked once a drawn frame.
  virtual bool GeometryStale() { return false; }

  // A test beyond the rectangle (an image's alpha, say); the rectangle itself is
  // the ray caster's. True by default.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

 protected:
  // Fills the mesh: by default the rectangle in the colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  // The mesh with its texture parts; by default OnPopulateMesh's, drawn with mainTexture().
  virtual void UpdateGeometry(GraphicMesh& out);

 private:
  friend class CanvasRenderer;
  struct Fade {
    float start = 0, duration = 0;
    bool unscaled = true;
    float Progress() const;
  };
  Color mCrossFadeColor;
  float mCrossFadeAlpha = 1;
  Color mFadeFromColor;
  float mFadeFromAlpha = 1;
  Fade mColorFade, mAlphaFade;
  bool mVerticesDirty = false;
  bool mMaterialDirty = false;
  // The drawer's: the mesh, the rectangle it was built for, and its copy in the
  // root canvas's space with the matrix and tint that made it.
  GraphicMesh mMesh;
  Rect mBuiltRect;
  bool mBuilt = false;
  std::vector<Vertex> mCanvasVertices;
  glm::mat4 mCanvasMatrix{0};
  Color mCanvasTint{-1, -1, -1, -1};
  Rect mCanvasBounds;
};

}  // namespace Engine
