// What the canvases hold, clipping and masks, and hits through cameras.
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Clipping.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using Events = std::vector<std::string>;

namespace {

// Builds canvases, graphics, masks and cameras in code, then checks them by two routes. One reads
// the registry, the canvases and the clipping functions directly; the other sends taps at screen
// pixels and compares the clicks that recorded objects wrote to the shared log. Rectangles are
// given by their lower-left corner and size within the parent, so expected pixels come from adding
// up the parents' offsets. Tests that loop over cases clear the log and destroy the canvas between
// rounds, because an older canvas or entry would otherwise disturb the next comparison.
class GraphicRegistryTest : public ArboTest::UiFixture {
 protected:
  static std::vector<std::string> Names(const std::vector<Graphic*>& graphics) {
    std::vector<std::string> out;
    for (Graphic* g : graphics) out.push_back(g->GetName());
    return out;
  }
  std::vector<std::string> On(const Canvas* canvas) { return Names(GraphicRegistry::Get().GetGraphicsForCanvas(canvas)); }
  // Recorders made with this mask log clicks alone, so the expected logs need no entries for other
  // pointer events.
  const unsigned kClicks = ArboTest::Recorder::Only({EventKind::PointerClick});
};

TEST_F(GraphicRegistryTest, EachCanvasHoldsItsEnabledGraphicsInHierarchyOrder) {
  Canvas* a = MakeCanvas("A");
  Canvas* b = MakeCanvas("B");
  GameObject* g1 = MakeTarget("G1", a, 0, 0, 10, 10);
  GameObject* g2 = MakeTarget("G2", a, 0, 0, 10, 10);
  EXPECT_EQ(On(a), (std::vector<std::string>{"G1", "G2"}));
  EXPECT_EQ(g1->GetComponent<Graphic>()->canvas(), a);

  // Disabling takes the graphic out of the canvas's list and also clears its canvas pointer;
  // enabling must restore both.
  g1->GetComponent<Graphic>()->SetEnabled(false);
  EXPECT_EQ(On(a), (std::vector<std::string>{"G2"}));
  EXPECT_EQ(g1->GetComponent<Graphic>()->canvas(), nullptr);
  g1->GetComponent<Graphic>()->SetEnabled(true);
  // Index 5 lies past the two children, and the expected result is that G1 becomes the last
  // sibling rather than the call failing.
  g1->SetSiblingIndex(5);
  EXPECT_EQ(On(a), (std::vector<std::string>{"G2", "G1"}));

  // The graphic stays enabled during the move, so the change of parent alone has to take it off
  // one list and put it on the other.
  g2->SetParent(b->gameObject());
  EXPECT_EQ(On(a), (std::vector<std::string>{"G1"}));
  EXPECT_EQ(On(b), (std::vector<std::string>{"G2"}));
  EXPECT_EQ(g2->GetComponent<Graphic>()->canvas(), b);

  // Here the graphic's own object is untouched: switching off an ancestor is enough to drop its
  // canvas, and switching it on finds the same one again.
  b->gameObject()->SetActive(false);
  EXPECT_EQ(g2->GetComponent<Graphic>()->canvas(), nullptr);
  b->gameObject()->SetActive(true);
  EXPECT_EQ(g2->GetComponent<Graphic>()->canvas(), b);

  Destroy(g1);
  Step();
  EXPECT_TRUE(On(a).empty());
}

TEST_F(GraphicRegistryTest, NestedCanvasesHoldTheirOwnAndDepthRunsAcrossTheRoot) {
  Canvas* root = MakeCanvas("Root");
  GameObject* before = MakeTarget("Before", root, 0, 0, 10, 10);
  Canvas* nested = MakeCanvas("Nested", 0, root->gameObject());
  GameObject* inside = MakeTarget("Inside", nested, 0, 0, 10, 10);
  GameObject* after = MakeTarget("After", root, 0, 0, 10, 10);
  EXPECT_EQ(On(root), (std::vector<std::string>{"Before", "After"}));
  EXPECT_EQ(On(nested), (std::vector<std::string>{"Inside"}));
  EXPECT_EQ(nested->rootCanvas(), root);
  EXPECT_EQ(nested->parentCanvas(), root);
  EXPECT_TRUE(root->isRootCanvas());
  EXPECT_FALSE(nested->isRootCanvas());
  // Depth counts through the whole root in hierarchy order, while the lists are kept per canvas.
  // Inside takes 1 although it is on the nested list, which leaves a gap between Before at 0 and
  // After at 2 on the root's list.
  EXPECT_EQ(before->GetComponent<Graphic>()->depth(), 0);
  EXPECT_EQ(inside->GetComponent<Graphic>()->depth(), 1);
  EXPECT_EQ(after->GetComponent<Graphic>()->depth(), 2);
  // Disabled, the nested canvas's graphics fall to the canvas above.
  nested->SetEnabled(false);
  EXPECT_EQ(On(root), (std::vector<std::string>{"Before", "Inside", "After"}));
}

TEST_F(GraphicRegistryTest, CanvasesDrawInSortingOrderWithOverlaysOnTop) {
  Canvas* low = MakeCanvas("Low", -1);
  Canvas* high = MakeCanvas("High", 4);
  Canvas* world = MakeCanvas("World", 10);
  world->renderMode = RenderMode::WorldSpace;
  Canvas* nested = MakeCanvas("Nested", 0, low->gameObject());
  // The world canvas comes first despite its sorting order of 10, since overlays go above it
  // whatever their numbers. Among the overlays Low (-1) precedes High (4), and Nested follows
  // directly after its parent.
  EXPECT_EQ(world->renderOrder(), 0);
  EXPECT_EQ(low->renderOrder(), 1);
  EXPECT_EQ(nested->renderOrder(), 2);
  EXPECT_EQ(high->renderOrder(), 3);
  // With its own sorting, Nested no longer stays beside Low: its 9 passes High's 4, and the two
  // swap places 2 and 3.
  nested->overrideSorting = true;
  nested->sortingOrder = 9;
  EXPECT_EQ(nested->renderOrder(), 3);
  EXPECT_EQ(high->renderOrder(), 2);
}

TEST_F(GraphicRegistryTest, MasksLimitHitsToTheirRectangles) {
  struct Case {
    const char* name;
    bool rectMask;      // RectMask2D, else Mask
    Vector2 at;
    const char* winner;  // the child in the mask, or the background behind
  };
  // The mask covers 100..300 on both axes and the child x 250..350, y 150..250. Both points lie on
  // the child, but x 320 is past the mask's right edge. There the click must reach the background,
  // not merely vanish.
  const Case cases[] = {
      {"RectMask2D, inside both", true, {260, 160}, "Child"},
      {"RectMask2D, on the child outside the mask", true, {320, 160}, "Background"},
      {"Mask, inside both", false, {260, 160}, "Child"},
      {"Mask, on the child outside the mask", false, {320, 160}, "Background"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("Canvas");
    Record(MakeTarget("Background", canvas, 0, 0, 800, 600), kClicks);
    GameObject* maskObject = MakeRect("Mask", canvas->gameObject(), 100, 100, 200, 200)->gameObject();
    if (c.rectMask) maskObject->AddComponent<RectMask2D>();
    else maskObject->AddComponent<Mask>();
    Record(MakeTarget("Child", maskObject->transform(), 150, 50, 100, 100), kClicks);  // x 250..350 on screen
    log.clear();
    Tap(c.at);
    EXPECT_EQ(log, (Events{std::string(c.winner) + ":click"}));
    // The old canvas has to be gone before the next round, or its full-screen background could
    // take that round's tap.
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(GraphicRegistryTest, PaddingShrinksAMasksAndAGraphicsHitArea) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* maskObject = MakeRect("Mask", canvas->gameObject(), 100, 100, 200, 200)->gameObject();
  maskObject->AddComponent<RectMask2D>()->padding = {0, 0, 50, 0};  // right edge in to x 250
  GameObject* child = MakeTarget("Child", maskObject->transform(), 0, 0, 200, 200);
  child->GetComponent<Graphic>()->raycastPadding = {20, 0, 0, 0};  // left edge in to x 120
  Record(child, kClicks);
  // The child fills the mask, x 100..300. Its own padding removes what is left of 120 and the
  // mask's padding what is right of 250, so 110 and 260 miss while 130 and 240 hit.
  for (float x : {110.0f, 130.0f, 240.0f, 260.0f}) Tap({x, 200});
  EXPECT_EQ(log, (Events{"Child:click", "Child:click"}));
}

TEST_F(GraphicRegistryTest, TheVisibleRectIsTheGraphicCutByItsClippingAncestors) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* outer = MakeRect("Outer", canvas->gameObject(), 100, 100, 200, 200)->gameObject();
  outer->AddComponent<RectMask2D>();
  GameObject* inner = MakeRect("Inner", outer, 50, 0, 200, 150)->gameObject();
  inner->AddComponent<RectMask2D>();
  GameObject* child = MakeTarget("Child", inner->transform(), 100, 100, 100, 100);
  // No frame is stepped in this test, so the canvases are brought up to date by hand before their
  // geometry is read.
  Canvas::ForceUpdateCanvases();
  // Canvas space: the screen's centre is 0. The masks overlap on pixels x 150..300,
  // y 100..250; of the child (x 250..350, y 200..300) x 250..300, y 200..250 show.
  Rect clip;
  // The assertion ends the test when no clip rectangle is found, as the comparison below would
  // then mean nothing.
  ASSERT_TRUE(Clipping::FindClipRect(*child->GetComponent<Graphic>(), clip));
  // On an 800 x 600 screen, pixel (150, 100) less the centre (400, 300) gives (-250, -200).
  EXPECT_EQ(clip, (Rect{-250, -200, 150, 150}));
  bool visible = false;
  EXPECT_EQ(Clipping::VisibleRect(*child->GetComponent<Graphic>(), visible), (Rect{-150, -100, 50, 50}));
  EXPECT_TRUE(visible);
  // This puts the child wholly outside the masks' overlap. The flag is still true from the call
  // before, so the next call has to write false itself.
  child->GetComponent<RectTransform>()->anchoredPosition = {300, 0};
  Clipping::VisibleRect(*child->GetComponent<Graphic>(), visible);
  EXPECT_FALSE(visible);
}

TEST_F(GraphicRegistryTest, ScreenSpaceCameraCanvasesAreHitThroughTheirCamera) {
  GameObject* cameraObject = GameObject::Create("Camera");
  auto* camera = cameraObject->AddComponent<Camera>();
  // With the camera away from the origin, A is found at its usual pixels only if the canvas is
  // placed relative to the camera.
  cameraObject->transform()->localPosition = {5, -3, -20};
  for (bool orthographic : {false, true}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    camera->orthographic = orthographic;
    Canvas* canvas = MakeCanvas("Canvas");
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    canvas->planeDistance = 10;
    Record(MakeTarget("A", canvas, 100, 100, 100, 100), kClicks);
    log.clear();
    Tap({150, 150});
    // A spans x 100..200, so this second tap must add nothing to the log.
    Tap({250, 150});
    EXPECT_EQ(log, (Events{"A:click"}));
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(GraphicRegistryTest, WorldCanvasesAreHitWhereTheirCameraShowsThem) {
  GameObject* cameraObject = GameObject::Create("Camera");
  auto* camera = cameraObject->AddComponent<Camera>();
  cameraObject->transform()->localPosition = {0, 0, -10};
  Canvas* canvas = MakeCanvas("Canvas");
  canvas->renderMode = RenderMode::WorldSpace;
  canvas->worldCamera = camera;
  auto* rt = canvas->GetComponent<RectTransform>();
  rt->sizeDelta = {800, 600};
  canvas->transform()->localScale = {0.01f, 0.01f, 0.01f};  // 100 canvas units a world unit
  GameObject* a = MakeTarget("A", canvas, 400, 300, 100, 100);  // one world unit square about the origin
  a->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};          // so it turns about its centre
  Record(a, kClicks);
  Canvas::ForceUpdateCanvases();
  const Vector3 centre = camera->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 400, 1e-3f);
  // Ten pixels from the centre is within A's half width; the next tap, 60 pixels out, is beyond
  // it.
  Tap({410, 300});
  Tap({460, 300});  // half a unit at 10 units is 26 pixels
  EXPECT_EQ(log, (Events{"A:click"}));
  // Turned away from the camera, it is hit only when reversed graphics count.
  a->transform()->SetLocalEulerAngles({0, 180, 0});
  Tap({400, 300});
  EXPECT_EQ(log, (Events{"A:click"}));
  // The log is not cleared here, so the second entry must come from the tap that follows this
  // change.
  canvas->GetComponent<GraphicRaycaster>()->ignoreReversedGraphics = false;
  Tap({400, 300});
  EXPECT_EQ(log, (Events{"A:click", "A:click"}));
}

}  // namespace
