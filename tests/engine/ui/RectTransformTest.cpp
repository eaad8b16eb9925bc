/*
 * Checks how anchors, pivot, position and size delta turn into a local rectangle and four world
 * corners. A shared helper builds small object trees and fills in the layout fields, and the tests
 * then read the result straight back, without asking for a layout pass. Nesting, later changes,
 * scale, rotation, a plain object in the chain and template loading are each worked out by hand,
 * mostly from an 800 x 600 root.
 */
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::GameObject;
using Engine::Rect;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Vector3;

class RectTransformTest : public ArboTest::TestEngine {
 protected:
  // A null parent leaves the object a root. Parenting comes before the component is added, and the
  // layout fields are written last.
  RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                          Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->SetParent(parent);
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = anchoredPosition;
    rt->sizeDelta = sizeDelta;
    return rt;
  }
  // A 800 x 600 root whose corners are (0, 0) and (800, 600).
  RectTransform* MakeCanvas() {
    // With no parent rect the anchors have no effect: the left edge is 400 - 0.5 * 800 = 0 and the
    // bottom 300 - 0.5 * 600 = 0.
    return MakeRect("Canvas", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {800, 600});
  }
};

// Bottom-left and top-right in x, y (the other two follow from them).
void ExpectCorners(const RectTransform* rt, Vector2 low, Vector2 high) {
  Vector3 c[4];
  rt->GetWorldCorners(c);
  // Corners run clockwise from the bottom-left, and that order is checked too. Two points describe
  // only an unrotated rect, so the quarter-turn test lists its own four.
  const Vector3 expected[4] = {{low.x, low.y, 0}, {low.x, high.y, 0}, {high.x, high.y, 0}, {high.x, low.y, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].x, expected[i].x, 1e-3f) << "corner " << i;
    EXPECT_NEAR(c[i].y, expected[i].y, 1e-3f) << "corner " << i;
    EXPECT_NEAR(c[i].z, expected[i].z, 1e-3f) << "corner " << i;
  }
}

TEST_F(RectTransformTest, WithoutARectParentTheSizeIsSizeDeltaAroundThePivot) {
  RectTransform* rt = MakeRect("Alone", nullptr, {0, 0}, {1, 1}, {0.25f, 1}, {10, 20}, {200, 100});
  // The stretched anchors have nothing to span, so sizeDelta is the whole size. Measured from the
  // pivot, x is -0.25 * 200 = -50 and y is -1 * 100 = -100.
  EXPECT_EQ(rt->rect(), (Rect{-50, -100, 200, 100}));
  ExpectCorners(rt, {-40, -80}, {160, 20});
  EXPECT_EQ(rt->transform()->localPosition, (Vector3{10, 20, 0}));
}

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceNestedRects) {
  RectTransform* canvas = MakeCanvas();
  struct Case {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vector2 low, high;
  };
  // The last case, traced: the anchors span 400 x 600 and the pivot picks (0, 300) in that span.
  // The position moves it to (20, 300), so the rect runs from (20, 0) to (420, 600).
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275}, {450, 325}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {790, 590}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 30}, {745, 565}, {795, 595}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 40}, {0, 8}, {800, 48}},
      {"left half, pivot off centre", {0, 0}, {0.5f, 1}, {0, 0.5f}, {20, 0}, {0, 0}, {20, 0}, {420, 600}},
  };
  ExpectCorners(canvas, {0, 0}, {800, 600});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* rt =
        MakeRect(c.name, canvas->gameObject(), c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
    ExpectCorners(rt, c.low, c.high);
  }
}

TEST_F(RectTransformTest, GrandchildrenFollowTheirParentsLayoutWhenItChanges) {
  RectTransform* canvas = MakeCanvas();
  RectTransform* panel = MakeRect("Panel", canvas->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  RectTransform* badge = MakeRect("Badge", panel->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 30});
  ExpectCorners(badge, {735, 555}, {785, 585});
  // The canvas grows: the panel stretches with it and the badge keeps to its corner.
  canvas->sizeDelta = {1000, 600};
  // Half of the new width is 500, so the left edge stays at 0. The panel's right edge becomes 990
  // and the badge's 985.
  canvas->anchoredPosition = {500, 300};
  ExpectCorners(badge, {935, 555}, {985, 585});
  EXPECT_EQ(badge->rect(), (Rect{-50, -30, 50, 30}));
  EXPECT_EQ(panel->rect(), (Rect{-490, -290, 980, 580}));
}

TEST_F(RectTransformTest, CornersGoThroughTheTransformsScaleAndRotation) {
  RectTransform* canvas = MakeCanvas();
  canvas->transform()->localScale = {0.5f, 0.5f, 1};
  RectTransform* child = MakeRect("Child", canvas->gameObject(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
  // The pivot at (-300, -200) from the canvas centre, halved, from (400, 300).
  ExpectCorners(child, {250, 200}, {350, 250});
  // A quarter turn about z: the bottom-right corner swings up above the pivot.
  child->transform()->SetLocalEulerAngles({0, 0, 90});
  Vector3 c[4];
  child->GetWorldCorners(c);
  // Top-left, for example, is (0, 100) from the pivot; the turn makes it (-100, 0), the canvas
  // scale (-50, 0), and so (200, 200).
  const Vector2 expected[4] = {{250, 200}, {200, 200}, {200, 300}, {250, 300}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(c[i].y, expected[i].y, 1e-3f) << i;
  }
}

TEST_F(RectTransformTest, APlainObjectBetweenRectsCutsTheLayoutChain) {
  RectTransform* canvas = MakeCanvas();
  GameObject* holder = GameObject::Create("Holder");
  holder->SetParent(canvas->gameObject());
  holder->transform()->localPosition = {30, 40, 0};
  RectTransform* rt = MakeRect("Inner", holder, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 20});
  // Only a direct parent with a rect counts. The canvas two levels up lends no size, so sizeDelta
  // alone gives 10 x 20.
  EXPECT_EQ(rt->parentRect(), nullptr);
  EXPECT_EQ(rt->rect(), (Rect{-5, -10, 10, 20}));
  // Holder sits at the canvas pivot (400, 300) plus its own offset.
  ExpectCorners(rt, {425, 330}, {435, 350});
}

TEST_F(RectTransformTest, TemplatesSetTheLayoutAndWakingAppliesIt) {
  RectTransform::StaticType();
  auto tmpl = Engine::GameObjectTemplate::Parse("Ui", R"({"name": "Canvas", "components": [
      {"type": "RectTransform", "fields": {"anchoredPosition": [400, 300], "sizeDelta": [800, 600]}}],
      "children": [{"name": "Bar", "components": [{"type": "RectTransform", "fields": {
          "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -10],
          "sizeDelta": [-40, 50]}}]}]})",
                                                "ui.prefab");
  ASSERT_NE(tmpl, nullptr);
  GameObject* root = Engine::Instantiate(tmpl);
  RectTransform* bar = root->GetChild(0)->GetComponent<RectTransform>();
  ASSERT_NE(bar, nullptr);
  // The bar hangs by its top middle: (400, 600) on the canvas, less 10. Its width is 800 - 40 =
  // 760, hence 20 to 780.
  EXPECT_EQ(bar->transform()->position(), (Vector3{400, 590, 0}));
  ExpectCorners(bar, {20, 540}, {780, 590});
}

}  // namespace
