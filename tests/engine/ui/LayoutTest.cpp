// Layout groups, layout elements and the content size fitter: where known children land.
#include <string>
#include <vector>

#include "engine/ui/layout/ContentSizeFitter.h"
#include "engine/ui/layout/GridLayoutGroup.h"
#include "engine/ui/layout/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/layout/LayoutElement.h"
#include "engine/ui/layout/LayoutRebuilder.h"
#include "tests/support/UiFixture.h"

using namespace Engine;

namespace {

// A child's place in its parent: left and top edges from the parent's top-left
// corner (top measured downward), width, height.
struct Placed {
  float left, top, width, height;
  // Layout results are float sums and quotients, so edges count as equal when they differ by less
  // than a hundredth of a unit.
  bool operator==(const Placed& o) const {
    auto near = [](float a, float b) { return std::abs(a - b) < 0.01f; };
    return near(left, o.left) && near(top, o.top) && near(width, o.width) && near(height, o.height);
  }
};
// The test library uses this to print readable numbers when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "{" << p.left << ", " << p.top << ", " << p.width << ", " << p.height << "}";
}

// Corner 0 is the bottom left, 1 the top left and 2 the top right. World y runs upward, so the top
// offset is the parent's top less the child's: with the parent's top at 200 and the child's at 195
// it is 5. The subtraction assumes that neither rectangle is rotated.
Placed PlacedIn(const RectTransform& child, const RectTransform& parent) {
  Vector3 c[4], p[4];
  child.GetWorldCorners(c);
  parent.GetWorldCorners(p);
  return {c[0].x - p[1].x, p[1].y - c[2].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// What a child asks of the layout: -1 leaves a size to the others.
struct Sizes {
  // The case tables fill these by position, so the order of the fields must not change. {50, 100,
  // -1, -1, 40} means min width 50, preferred width 100, no flexible width, no min height and
  // preferred height 40; what is left off keeps its default.
  float minWidth = -1, preferredWidth = -1, flexibleWidth = -1;
  float minHeight = -1, preferredHeight = -1, flexibleHeight = -1;
  // This shows in the result only when the group does not control its children's size.
  Vector2 sizeDelta{100, 100};
};

// A graphic that gives a preferred size of its own, as texts and images do.
class SizedGraphic : public Graphic, public ILayoutElement {
  ARBO_TYPE(SizedGraphic, Graphic)
 public:
  Vector2 preferred{0, 0};
  // Counted in the horizontal pass and not in the vertical one, so a rebuild that runs both adds
  // one, not two.
  int calculations = 0;
  void CalculateLayoutInputHorizontal() override { ++calculations; }
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override { return preferred.x; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override { return preferred.y; }
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }
};

class LayoutTest : public ArboTest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Builds the type's information before a test adds the component to an object.
    SizedGraphic::StaticType();
    canvas = MakeCanvas("Canvas");
  }
  // The group's rectangle: width x height with its bottom-left at (100, 100) of the screen.
  template <class G>
  G* MakeGroup(float width, float height) {
    RectTransform* rt = MakeRect("Group", canvas->gameObject(), 100, 100, width, height);
    return rt->gameObject()->AddComponent<G>();
  }
  // The returned order matches the sizes given, so index i can be compared with expected place i.
  // The names Child0, Child1 and so on also appear in the click log.
  std::vector<RectTransform*> AddChildren(Component* group, const std::vector<Sizes>& sizes) {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < sizes.size(); ++i) {
      RectTransform* rt = MakeRect("Child" + std::to_string(i), group->gameObject(), 0, 0, 0, 0);
      rt->sizeDelta = sizes[i].sizeDelta;
      auto* e = rt->gameObject()->AddComponent<LayoutElement>();
      e->SetMinWidth(sizes[i].minWidth);
      e->SetPreferredWidth(sizes[i].preferredWidth);
      e->SetFlexibleWidth(sizes[i].flexibleWidth);
      e->SetMinHeight(sizes[i].minHeight);
      e->SetPreferredHeight(sizes[i].preferredHeight);
      e->SetFlexibleHeight(sizes[i].flexibleHeight);
      out.push_back(rt);
    }
    return out;
  }
  void ExpectPlaced(const std::vector<RectTransform*>& children, const RectTransform& parent,
                    const std::vector<Placed>& expected) {
    // A failed assertion leaves only this helper, not the calling test, but it keeps the loop from
    // indexing past the expected list.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i)
      EXPECT_EQ(PlacedIn(*children[i], parent), expected[i]) << "child " << i;
  }
  Canvas* canvas = nullptr;
};

TEST_F(LayoutTest, HorizontalGroupsPlaceAndSizeTheirChildren) {
  struct Case {
    const char* name;
    TextAnchor alignment;
    bool forceExpandWidth, controlWidth, reverse;
    std::vector<Sizes> children;
    std::vector<Placed> expected;
  };
  // Padding leaves 380 x 90 inside. In the first case 260 of widths and 20 of gaps leave 100,
  // which takes the flexible child from 100 to 200, and the height of 100 is cut to 90. In the
  // centred case 170 is left over, so the row starts at 10 + 85 = 95; force expand instead adds 85
  // to both children. In the last case preferred widths and gap need 410 and minimums 210, so
  // 170/200 of the way from 100 to 200 gives 185.
  const Case cases[] = {
      {"preferred sizes, the surplus to the flexible one, heights within the row",
       TextAnchor::UpperLeft, false, true, false,
       {{50, 100, -1, -1, 40}, {50, 100, 1, -1, 80}, {-1, 60, -1, -1, 100}},
       {{10, 5, 100, 40}, {120, 5, 200, 80}, {330, 5, 60, 90}}},
      {"no flexible child: the row sits by the alignment", TextAnchor::MiddleCenter, false, true, false,
       {{-1, 100, -1, -1, 40}, {-1, 100, -1, -1, 80}},
       {{95, 30, 100, 40}, {205, 10, 100, 80}}},
      {"force expand shares the surplus evenly", TextAnchor::UpperLeft, true, true, false,
       {{-1, 100, -1, -1, 40}, {-1, 100, -1, -1, 80}},
       {{10, 5, 185, 40}, {205, 5, 185, 80}}},
      {"children the group does not size keep theirs", TextAnchor::UpperLeft, false, false, false,
       {{-1, -1, -1, -1, 30, -1, {70, 30}}, {-1, -1, -1, -1, 20, -1, {50, 20}}},
       {{10, 5, 70, 30}, {90, 5, 50, 20}}},
      {"reversed", TextAnchor::UpperLeft, false, true, true,
       {{-1, 100, -1, -1, 40}, {-1, 60, -1, -1, 40}},
       {{80, 5, 100, 40}, {10, 5, 60, 40}}},
      {"too little room: between min and preferred", TextAnchor::UpperLeft, false, true, false,
       {{100, 200, -1, -1, 40}, {100, 200, -1, -1, 40}},
       {{10, 5, 185, 40}, {205, 5, 185, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = MakeGroup<HorizontalLayoutGroup>(400, 100);
    // The order is left, right, top, bottom: the expected places start 10 from the left and 5 from
    // the top.
    group->padding = {10, 10, 5, 5};
    group->spacing = 10;
    group->childAlignment = c.alignment;
    group->childForceExpandWidth = c.forceExpandWidth;
    group->childForceExpandHeight = false;
    group->childControlWidth = c.controlWidth;
    // Height control follows the width flag, so the case where children keep their size leaves
    // both axes alone.
    group->childControlHeight = c.controlWidth;
    group->reverseArrangement = c.reverse;
    auto children = AddChildren(group, c.children);
    // Groups are laid out during a frame, so positions are read only after one has run.
    Step();
    ExpectPlaced(children, *group->rectTransform(), c.expected);
    Destroy(group->gameObject());
    Step();
  }
}

TEST_F(LayoutTest, VerticalGroupsStackTheirChildren) {
  struct Case {
    const char* name;
    TextAnchor alignment;
    std::vector<Placed> expected;
  };
  // The stack is 100 + 5 + 50 = 155 high, so at the bottom it starts at 400 - 155 = 245. The
  // second child prefers a width of 300 but gets the group's 200; the first keeps 150 and, aligned
  // right, starts at 50.
  const Case cases[] = {
      {"from the top", TextAnchor::UpperLeft, {{0, 0, 150, 100}, {0, 105, 200, 50}}},
      {"at the bottom right", TextAnchor::LowerRight, {{50, 245, 150, 100}, {0, 350, 200, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = MakeGroup<VerticalLayoutGroup>(200, 400);
    group->spacing = 5;
    group->childAlignment = c.alignment;
    // Without force expand the surplus stays empty, which leaves the alignment something to act
    // on.
    group->childForceExpandWidth = group->childForceExpandHeight = false;
    auto children = AddChildren(group, {{-1, 150, -1, -1, 100}, {-1, 300, -1, -1, 50}});
    Step();
    ExpectPlaced(children, *group->rectTransform(), c.expected);
    Destroy(group->gameObject());
    Step();
  }
}

TEST_F(LayoutTest, GridsFillCellsFromTheirStartCornerAlongTheirStartAxis) {
  using G = GridLayoutGroup;
  struct Case {
    const char* name;
    G::Constraint constraint;
    int count;
    G::Corner corner;
    G::Axis axis;
    TextAnchor alignment;
    // The number of entries also sets how many cells the test creates.
    std::vector<Vector2> cells;  // top-left corners; every cell is 100 x 50
  };
  // Three columns take 320 of the 400 and a fourth would need 430, so the flexible grid wraps
  // after three and its count of 2 has no effect. Five cells in two columns make a 210 x 170
  // block, which centred starts at (95, 65). The start corner changes the order within the block,
  // not where the block sits: from the lower right the first cell is at (110, 120), yet the block
  // still touches the upper left.
  const Case cases[] = {
      {"as many columns as fit", G::Constraint::Flexible, 2, G::Corner::UpperLeft, G::Axis::Horizontal,
       TextAnchor::UpperLeft, {{0, 0}, {110, 0}, {220, 0}, {0, 60}, {110, 60}}},
      {"two columns", G::Constraint::FixedColumnCount, 2, G::Corner::UpperLeft, G::Axis::Horizontal,
       TextAnchor::UpperLeft, {{0, 0}, {110, 0}, {0, 60}, {110, 60}, {0, 120}}},
      {"two columns from the lower right", G::Constraint::FixedColumnCount, 2, G::Corner::LowerRight,
       G::Axis::Horizontal, TextAnchor::UpperLeft, {{110, 120}, {0, 120}, {110, 60}, {0, 60}, {110, 0}}},
      {"two rows, filled down first", G::Constraint::FixedRowCount, 2, G::Corner::UpperLeft, G::Axis::Vertical,
       TextAnchor::UpperLeft, {{0, 0}, {0, 60}, {110, 0}, {110, 60}, {220, 0}}},
      {"two columns in the middle", G::Constraint::FixedColumnCount, 2, G::Corner::UpperLeft, G::Axis::Horizontal,
       TextAnchor::MiddleCenter, {{95, 65}, {205, 65}, {95, 125}, {205, 125}, {95, 185}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* grid = MakeGroup<G>(400, 300);
    grid->cellSize = {100, 50};
    grid->spacing = {10, 10};
    grid->constraint = c.constraint;
    grid->constraintCount = c.count;
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->childAlignment = c.alignment;
    std::vector<RectTransform*> children;
    std::vector<Placed> expected;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      // Cells begin at 10 x 10, so the expected 100 x 50 can only come from the grid.
      children.push_back(MakeRect("Cell" + std::to_string(i), grid->gameObject(), 0, 0, 10, 10));
      expected.push_back({c.cells[i].x, c.cells[i].y, 100, 50});
    }
    Step();
    ExpectPlaced(children, *grid->rectTransform(), expected);
    Destroy(grid->gameObject());
    Step();
  }
}

TEST_F(LayoutTest, AContentSizeFitterTakesWhatTheGroupNeeds) {
  struct Case {
    const char* name;
    ContentSizeFitter::FitMode mode;
    Vector2 size;
  };
  // Widths take the largest child and heights add up, both plus 20 of padding. Preferred gives 300
  // + 20 = 320 by 100 + 50 + 5 + 20 = 175; min gives 100 + 20 = 120 by 30 + 20 + 5 + 20 = 75.
  // Unconstrained keeps the group's starting 50 x 50.
  const Case cases[] = {
      {"preferred", ContentSizeFitter::FitMode::PreferredSize, {320, 175}},
      {"min", ContentSizeFitter::FitMode::MinSize, {120, 75}},
      {"unconstrained", ContentSizeFitter::FitMode::Unconstrained, {50, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = MakeGroup<VerticalLayoutGroup>(50, 50);
    group->padding = {10, 10, 10, 10};
    group->spacing = 5;
    auto* fitter = group->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = fitter->verticalFit = c.mode;
    AddChildren(group, {{100, 300, -1, 30, 100}, {50, 200, -1, 20, 50}});
    Step();
    EXPECT_EQ(group->rectTransform()->rect().size(), c.size);
    Destroy(group->gameObject());
    Step();
  }
}

TEST_F(LayoutTest, AGridWithAFitterTakesItsCellsSize) {
  auto* grid = MakeGroup<GridLayoutGroup>(10, 10);
  grid->cellSize = {100, 50};
  grid->spacing = {10, 10};
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  auto* fitter = grid->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 5; ++i) MakeRect("Cell", grid->gameObject(), 0, 0, 10, 10);
  Step();
  // The column count is left at its default, and 210 means two columns: 2 x 100 + 10. Five cells
  // then need three rows, 3 x 50 + 2 x 10 = 170.
  EXPECT_EQ(grid->rectTransform()->rect().size(), (Vector2{210, 170}));
}

TEST_F(LayoutTest, GraphicsGiveTheirOwnPreferredSizeAndLayoutElementsOverrideIt) {
  auto* group = MakeGroup<HorizontalLayoutGroup>(400, 100);
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  RectTransform* a = MakeRect("A", group->gameObject(), 0, 0, 0, 0);
  a->gameObject()->AddComponent<SizedGraphic>()->preferred = {120, 30};
  RectTransform* b = MakeRect("B", group->gameObject(), 0, 0, 0, 0);
  b->gameObject()->AddComponent<SizedGraphic>()->preferred = {120, 30};
  b->gameObject()->AddComponent<LayoutElement>()->SetPreferredWidth(80);  // priority 1 beats the graphic's 0
  Step();
  // The element sets only a width, so B's height of 30 still comes from its graphic. B starts at
  // 120, directly after A, as no spacing is set.
  ExpectPlaced({a, b}, *group->rectTransform(), {{0, 0, 120, 30}, {120, 0, 80, 30}});
}

TEST_F(LayoutTest, IgnoredAndInactiveChildrenAreLeftOut) {
  auto* group = MakeGroup<HorizontalLayoutGroup>(400, 100);
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  auto children = AddChildren(group, {{-1, 100, -1, -1, 40}, {-1, 100, -1, -1, 40}, {-1, 100, -1, -1, 40}});
  // The ignored child takes no room, so the second one starts at the left edge.
  children[0]->GetComponent<LayoutElement>()->SetIgnoreLayout(true);
  Step();
  EXPECT_EQ(PlacedIn(*children[1], *group->rectTransform()), (Placed{0, 0, 100, 40}));
  // No explicit dirty call is made here: the change of active state must itself cause the rebuild
  // that moves the third child to 0, and back to 100 below.
  children[1]->gameObject()->SetActive(false);
  Step();
  EXPECT_EQ(PlacedIn(*children[2], *group->rectTransform()), (Placed{0, 0, 100, 40}));
  children[1]->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(PlacedIn(*children[2], *group->rectTransform()), (Placed{100, 0, 100, 40}));
}

TEST_F(LayoutTest, ALayoutIsRebuiltOnlyWhenSomethingMarkedItDirty) {
  auto* group = MakeGroup<HorizontalLayoutGroup>(400, 100);
  RectTransform* a = MakeRect("A", group->gameObject(), 0, 0, 0, 0);
  auto* sized = a->gameObject()->AddComponent<SizedGraphic>();
  sized->preferred = {50, 20};
  Step();
  // The first layout may calculate more than once, so later checks count from this number instead
  // of a fixed one.
  const int afterFirst = sized->calculations;
  EXPECT_GE(afterFirst, 1);
  // Five idle frames must add nothing.
  Step(5);
  EXPECT_EQ(sized->calculations, afterFirst);
  group->spacing = 4;
  // Spacing is set as a plain field, so the group is marked by hand. The three frames after it
  // must add a single calculation, which shows that the first rebuild clears the mark.
  group->SetDirty();
  Step(3);
  EXPECT_EQ(sized->calculations, afterFirst + 1);
  MakeRect("B", group->gameObject(), 0, 0, 0, 0);  // a new child changes the group
  Step();
  EXPECT_EQ(sized->calculations, afterFirst + 2);
}

TEST_F(LayoutTest, NestedGroupsAreLaidOutThroughTheirParents) {
  auto* outer = MakeGroup<VerticalLayoutGroup>(300, 200);
  outer->childForceExpandWidth = true;
  outer->childForceExpandHeight = false;
  RectTransform* row = MakeRect("Row", outer->gameObject(), 0, 0, 0, 0);
  auto* inner = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  inner->childForceExpandWidth = true;
  inner->childForceExpandHeight = false;
  auto cells = AddChildren(inner, {{-1, 10, -1, -1, 30}, {-1, 10, -1, -1, 30}});
  // The cells prefer 10 each, so the row itself asks for 20 and is widened to 300 by the outer
  // group. The inner group can share out the remaining 280 only once that width is known, 140 to
  // each cell, giving 150.
  Step();
  // The row takes the outer group's width and its cells' height; the cells share its width.
  EXPECT_EQ(PlacedIn(*row, *outer->rectTransform()), (Placed{0, 0, 300, 30}));
  ExpectPlaced(cells, *row, {{0, 0, 150, 30}, {150, 0, 150, 30}});
}

// No frame is stepped between building the group and the tap. Before layout the second child lies
// at the group's corner, x 100..200, so a click at 250 proves that the layout ran before the hit
// was looked for.
TEST_F(LayoutTest, APointerMeetsTheLayoutOfTheFrameItArrivesIn) {
  auto* group = MakeGroup<HorizontalLayoutGroup>(400, 100);
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  auto children = AddChildren(group, {{-1, 100, -1, -1, 100}, {-1, 100, -1, -1, 100}});
  // The layout places bare rectangles too, but the child needs a graphic to be hit.
  children[1]->gameObject()->AddComponent<Graphic>();
  Record(children[1]->gameObject(), ArboTest::Recorder::Only({EventKind::PointerClick}));
  // The group sits at (100, 100) of the screen: the second child spans x 200 to 300.
  Tap({250, 150});
  EXPECT_EQ(log, (std::vector<std::string>{"Child1:click"}));
}

}  // namespace

// The local static is built on the first call and returned by later ones, so repeated set-ups
// share one type description. The definition stands outside the unnamed namespace, which the
// language allows because the global namespace encloses it.
const TypeInfo& SizedGraphic::StaticType() {
  static const TypeInfo& t = TypeBuilder<SizedGraphic>("SizedGraphic", "ArboTest.SizedGraphic").Done();
  return t;
}
