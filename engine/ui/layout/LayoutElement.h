#pragma once
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/layout/LayoutInterfaces.h"

namespace Engine {

// Sizes given by hand to the layout group above; -1 gives none (what the other
// elements on the object give, or 0). It ranks above what graphics and groups
// give (priority 1). ignoreLayout takes the object out of its parent's group.
class LayoutElement final : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
  ARBO_TYPE(LayoutElement, UIBehaviour)
 public:
  static constexpr auto SerialisedFields() {
    using L = LayoutElement;
    return std::tuple{FieldDef{"ignoreLayout", &L::mIgnoreLayout},       FieldDef{"minWidth", &L::mMinWidth},
                      FieldDef{"minHeight", &L::mMinHeight},             FieldDef{"preferredWidth", &L::mPreferredWidth},
                      FieldDef{"preferredHeight", &L::mPreferredHeight}, FieldDef{"flexibleWidth", &L::mFlexibleWidth},
                      FieldDef{"flexibleHeight", &L::mFlexibleHeight},   FieldDef{"layoutPriority", &L::mLayoutPriority}};
  }

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return mMinWidth; }
  float preferredWidth() const override { return mPreferredWidth; }
  float flexibleWidth() const override { return mFlexibleWidth; }
  float minHeight() const override { return mMinHeight; }
  float preferredHeight() const override { return mPreferredHeight; }
  float flexibleHeight() const override { return mFlexibleHeight; }
  int layoutPriority() const override { return mLayoutPriority; }
  bool ignoreLayout() const override { return mIgnoreLayout; }

  // Each setter marks the layout for a rebuild when the value changes.
  void SetMinWidth(float v) { Set(mMinWidth, v); }
  void SetMinHeight(float v) { Set(mMinHeight, v); }
  void SetPreferredWidth(float v) { Set(mPreferredWidth, v); }
  void SetPreferredHeight(float v) { Set(mPreferredHeight, v); }
  void SetFlexibleWidth(float v) { Set(mFlexibleWidth, v); }
  void SetFlexibleHeight(float v) { Set(mFlexibleHeight, v); }
  void SetLayoutPriority(int v) { Set(mLayoutPriority, v); }
  void SetIgnoreLayout(bool v) { Set(mIgnoreLayout, v); }

  void SetDirty();
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnTransformParentChanged() override { SetDirty(); }

 private:
  template <class V>
  void Set(V& field, V value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }
  bool mIgnoreLayout = false;
  float mMinWidth = -1, mMinHeight = -1;
  float mPreferredWidth = -1, mPreferredHeight = -1;
  float mFlexibleWidth = -1, mFlexibleHeight = -1;
  int mLayoutPriority = 1;
};

}  // namespace Engine
