#pragma once
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/layout/LayoutInterfaces.h"

namespace Engine {

// Sizes its own rectangle, per axis, to the min or preferred size the layout
// elements on the object give (a group: what its children need; a text: its text).
class ContentSizeFitter final : public UIBehaviour, public ILayoutSelfController {
  ARBO_TYPE(ContentSizeFitter, UIBehaviour)
 public:
  enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  static constexpr auto SerialisedFields() {
    using F = ContentSizeFitter;
    return std::tuple{FieldDef{"horizontalFit", &F::horizontalFit}, FieldDef{"verticalFit", &F::verticalFit}};
  }

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void SetDirty();

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }

 private:
  void Fit(int axis);
};

constexpr auto EnumNamesOf(ContentSizeFitter::FitMode) {
  using enum ContentSizeFitter::FitMode;
  return EnumTable<ContentSizeFitter::FitMode>(
      {{Unconstrained, "Unconstrained"}, {MinSize, "MinSize"}, {PreferredSize, "PreferredSize"}});
}

}  // namespace Engine
