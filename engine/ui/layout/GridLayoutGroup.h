#pragma once
#include "engine/ui/layout/LayoutGroup.h"

namespace Engine {

// Children in cells of cellSize, spacing apart, filled from startCorner along
// startAxis. Without a constraint the columns are as many as fit the width (its
// preferred width asks for a square-ish grid); a fixed count of columns or rows
// sets the other from the child count.
class GridLayoutGroup final : public LayoutGroup {
  ARBO_TYPE(GridLayoutGroup, LayoutGroup)
 public:
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;
  static constexpr auto SerialisedFields() {
    using G = GridLayoutGroup;
    return std::tuple{FieldDef{"startCorner", &G::startCorner}, FieldDef{"startAxis", &G::startAxis},
                      FieldDef{"cellSize", &G::cellSize},       FieldDef{"spacing", &G::spacing},
                      FieldDef{"constraint", &G::constraint},   FieldDef{"constraintCount", &G::constraintCount}};
  }

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  int Count() const { return static_cast<int>(mRectChildren.size()); }
  int CellsThatFit(int axis) const;
};

constexpr auto EnumNamesOf(GridLayoutGroup::Corner) {
  using enum GridLayoutGroup::Corner;
  return EnumTable<GridLayoutGroup::Corner>(
      {{UpperLeft, "UpperLeft"}, {UpperRight, "UpperRight"}, {LowerLeft, "LowerLeft"}, {LowerRight, "LowerRight"}});
}
constexpr auto EnumNamesOf(GridLayoutGroup::Axis) {
  using enum GridLayoutGroup::Axis;
  return EnumTable<GridLayoutGroup::Axis>({{Horizontal, "Horizontal"}, {Vertical, "Vertical"}});
}
constexpr auto EnumNamesOf(GridLayoutGroup::Constraint) {
  using enum GridLayoutGroup::Constraint;
  return EnumTable<GridLayoutGroup::Constraint>(
      {{Flexible, "Flexible"}, {FixedColumnCount, "FixedColumnCount"}, {FixedRowCount, "FixedRowCount"}});
}

}  // namespace Engine
