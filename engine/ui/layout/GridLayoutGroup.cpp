/*
 * Arranges children in equal cells. The two Calculate methods turn the child count and the
 * constraint into the group's size request, and the two Set methods then size and place the
 * children. Positions are worked out only in SetLayoutVertical, because a flexible grid derives
 * its columns and rows from the group's size on both axes.
 */
#include "engine/ui/layout/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/MathFields.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
namespace {

// Rounds up, so a part-filled line counts: 7 children at 3 per line take 3 lines.
int CeilDiv(int count, int per) { return per > 0 ? (count + per - 1) / per : count; }

}  // namespace

const TypeInfo& GridLayoutGroup::StaticType() {
  static const TypeInfo& t = TypeBuilder<GridLayoutGroup>("GridLayoutGroup", "Engine.UI.GridLayoutGroup").Done();
  return t;
}

int GridLayoutGroup::CellsThatFit(int axis) const {
  const float step = cellSize[axis] + spacing[axis];
  if (step <= 0) return INT_MAX;
  const float inner = OwnSize(axis) - (axis == 0 ? padding.horizontal() : padding.vertical());
  // The last cell needs no spacing after it, so one spacing is added before dividing: an inner
  // width of 320 with cells of 100 and spacing 10 gives 330 / 110 = 3. The small extra keeps float
  // rounding from losing a cell that just fits.
  return std::max(1, static_cast<int>(std::floor((inner + spacing[axis] + 0.001f) / step)));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  const int count = std::max(1, constraintCount);
  int minColumns = 0, preferredColumns = 0;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      minColumns = preferredColumns = count;
      break;
    case Constraint::FixedRowCount:
      minColumns = preferredColumns = CeilDiv(Count(), count);
      break;
    case Constraint::Flexible:
      minColumns = 1;
      // Ten children ask for 4 columns, the square root rounded up.
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(Count()))));
      break;
  }
  auto width = [&](int columns) { return padding.horizontal() + (cellSize.x + spacing.x) * columns - spacing.x; };
  SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const int count = std::max(1, constraintCount);
  int rows = 0;
  switch (constraint) {
    case Constraint::FixedColumnCount:
      rows = CeilDiv(Count(), count);
      break;
    case Constraint::FixedRowCount:
      rows = count;
      break;
    case Constraint::Flexible:
      // The row count depends on the group's current width, so the width must be set before this
      // runs.
      rows = CeilDiv(Count(), CellsThatFit(0));
      break;
  }
  const float height = padding.vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
  SetLayoutInputForAxis(height, height, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
  // Sizes first, for both axes; the places wait for the vertical pass, when both are known.
  for (RectTransform* child : rectChildren()) {
    SetChildAlongAxis(*child, 0, 0, cellSize.x);
    SetChildAlongAxis(*child, 1, 0, cellSize.y);
  }
}

void GridLayoutGroup::SetLayoutVertical() {
  const std::vector<RectTransform*> children = rectChildren();
  const int n = static_cast<int>(children.size());
  if (n == 0) return;
  int columns = 1, rows = 1;
  const int count = std::max(1, constraintCount);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      columns = count;
      rows = CeilDiv(n, columns);
      break;
    case Constraint::FixedRowCount:
      rows = count;
      columns = CeilDiv(n, rows);
      break;
    case Constraint::Flexible:
      columns = CellsThatFit(0);
      rows = CellsThatFit(1);
      break;
  }
  const bool alongRows = startAxis == Axis::Horizontal;
  const int perLine = std::max(1, alongRows ? columns : rows);
  // Only cells in use count towards the aligned block: 2 children in a row with room for 5 are
  // aligned as 2 columns.
  const int usedColumns = alongRows ? std::clamp(columns, 1, n) : std::clamp(columns, 1, CeilDiv(n, perLine));
  const int usedRows = alongRows ? std::clamp(rows, 1, CeilDiv(n, perLine)) : std::clamp(rows, 1, n);
  const Vector2 required{usedColumns * cellSize.x + (usedColumns - 1) * spacing.x,
                         usedRows * cellSize.y + (usedRows - 1) * spacing.y};
  const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  const int corner = static_cast<int>(startCorner);
  for (int i = 0; i < n; ++i) {
    int x = alongRows ? i % perLine : i / perLine;
    int y = alongRows ? i / perLine : i % perLine;
    // The corner's value holds two choices: odd means right, 2 or more means lower. With 3 used
    // columns, a right corner turns column 0 into 2.
    if (corner % 2 == 1) x = usedColumns - 1 - x;
    if (corner / 2 == 1) y = usedRows - 1 - y;
    SetChildAlongAxis(*children[i], 0, start.x + (cellSize.x + spacing.x) * x, cellSize.x);
    SetChildAlongAxis(*children[i], 1, start.y + (cellSize.y + spacing.y) * y, cellSize.y);
  }
}

}  // namespace Engine
