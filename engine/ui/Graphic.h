#pragma once
#include "engine/core/Math.h"
#include "engine/ui/UIBehaviour.h"

namespace Engine {

class Camera;
class Canvas;

// Something a canvas shows and a ray caster can hit: its RectTransform's
// rectangle (less raycastPadding: left, bottom, right, top) in its colour. Images
// and texts build on it. The dirty flags tell the drawer what to build again;
// SetLayoutDirty asks the layout above for a rebuild. The drawer walks the
// graphics of each canvas (GraphicRegistry) and builds those marked dirty.
class Graphic : public UIBehaviour {
  ARBO_TYPE(Graphic, UIBehaviour)
 public:
  Color color;
  bool raycastTarget = true;
  Vector4 raycastPadding{0, 0, 0, 0};
  static constexpr auto SerialisedFields() {
    using G = Graphic;
    return std::tuple{FieldDef{"color", &G::color}, FieldDef{"raycastTarget", &G::raycastTarget},
                      FieldDef{"raycastPadding", &G::raycastPadding}};
  }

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

  // A test beyond the rectangle (an image's alpha, say); the rectangle itself is
  // the ray caster's. True by default.
  virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnTransformParentChanged() override;

 private:
  Color mCrossFadeColor;
  float mCrossFadeAlpha = 1;
  bool mVerticesDirty = false;
  bool mMaterialDirty = false;
};

}  // namespace Engine
