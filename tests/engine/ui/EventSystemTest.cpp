// The pointer rules: what each object hears for taps, drags, moves and the wheel.
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/controls/Selectable.h"
#include "tests/support/UiFixture.h"

using namespace Engine;
using ArboTest::Recorder;
using Events = std::vector<std::string>;

namespace {

// Feeds touches, mouse moves, buttons and wheel turns into the input and checks, in order, what
// each object hears. Recorders on the targets write "name:event" lines to one shared log, filtered
// by the events each one takes. Injected input has an effect only when a frame is stepped, so the
// tests clear the log between frames to single out what one frame brings. Tests with a table build
// a canvas for each case, then destroy it and step, so that no old target is left under the next
// case's pointer.
class EventSystemTest : public ArboTest::UiFixture {};

// A recorder that takes only press, release and click (no drags), so moves stay presses.
const unsigned kTapOnly = Recorder::Only({EventKind::PointerEnter, EventKind::PointerExit, EventKind::PointerDown,
                                          EventKind::PointerUp, EventKind::PointerClick});

TEST_F(EventSystemTest, ATapGivesEnterDownThenUpClickExitInTheFrameOfTheRelease) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* button = MakeTarget("Button", canvas, 100, 100, 200, 100);
  Record(button);
  // The tap is spread over two frames, press in the first and release in the second, so each
  // Step() below shows one half.
  Input::InjectTap({150, 150});
  Step();
  EXPECT_EQ(log, (Events{"Button:enter", "Button:down", "Button:initdrag"}));
  log.clear();
  Step();
  // The exit comes with the release because a lifted finger points at nothing any more.
  EXPECT_EQ(log, (Events{"Button:up", "Button:click", "Button:exit"}));
}

TEST_F(EventSystemTest, EventsGoToTheNearestHandlerUpward) {
  struct Case {
    const char* name;
    bool childRecords;    // the child under the pointer has a recorder
    unsigned childTakes;  // which events it takes
    Events expected;
  };
  // Enter and exit go to each recorder from the child up, press and release to the nearest one
  // that takes them. A click needs the nearest click handler to be the object that was pressed. In
  // the third case the press goes to Panel but the nearest click handler is Child, so neither is
  // clicked.
  const Case cases[] = {
      {"a bare child: the parent gets the child's tap", false, 0,
       {"Panel:enter", "Panel:down", "Panel:up", "Panel:click", "Panel:exit"}},
      {"a child that takes everything wins", true, kTapOnly,
       {"Child:enter", "Panel:enter", "Child:down", "Child:up", "Child:click", "Child:exit", "Panel:exit"}},
      {"a child that takes only clicks: presses go up, the click cannot", true, Recorder::Only({EventKind::PointerClick}),
       {"Panel:enter", "Panel:down", "Panel:up", "Panel:exit"}},
      {"a child that takes only enter and exit: the tap goes up", true,
       Recorder::Only({EventKind::PointerEnter, EventKind::PointerExit}),
       {"Child:enter", "Panel:enter", "Panel:down", "Panel:up", "Panel:click", "Child:exit", "Panel:exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* panel = MakeTarget("Panel", canvas, 0, 0, 400, 400);
    Record(panel, kTapOnly);
    GameObject* child = MakeTarget("Child", panel->transform(), 100, 100, 100, 100);
    // Without a recorder the child is still a raycast target: it takes the hit, and the events
    // climb from it to Panel.
    if (c.childRecords) Record(child, c.childTakes);
    log.clear();
    Tap({150, 150});
    EXPECT_EQ(log, c.expected);
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, AChildThatIsNoRaycastTargetLetsTheHitThroughToWhatIsBehind) {
  for (bool target : {false, true}) {
    SCOPED_TRACE(target ? "raycast target: the front object takes the hit" : "no raycast target: the back one does");
    Canvas* canvas = MakeCanvas("Canvas");
    GameObject* back = MakeTarget("Back", canvas, 0, 0, 400, 400);
    Record(back, kTapOnly);
    GameObject* front = MakeTarget("Front", canvas, 100, 100, 100, 100);  // a sibling drawn later, on top
    front->GetComponent<Graphic>()->raycastTarget = target;
    log.clear();
    Tap({150, 150});
    // Front has no recorder and Back is its sibling, not its parent, so when Front takes the hit
    // nothing climbs to Back and the log stays empty.
    EXPECT_EQ(log, (target ? Events{} : Events{"Back:enter", "Back:down", "Back:up", "Back:click", "Back:exit"}));
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverThePressedObject) {
  struct Case {
    const char* name;
    Vector2 releaseAt;
    Events release;  // what the release frame brings
  };
  // Only the release frame is listed. In the second case A's exit and B's enter came a frame
  // earlier, with the move; A, which was pressed, still gets its up, and B gets no click although
  // it takes them.
  const Case cases[] = {
      {"released where pressed", {150, 150}, {"A:up", "A:click", "A:exit"}},
      {"released over a neighbour with its own click", {350, 150}, {"A:up", "B:exit"}},
      {"released over nothing", {700, 500}, {"A:up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("Canvas");
    Record(MakeTarget("A", canvas, 100, 100, 100, 100), kTapOnly);
    Record(MakeTarget("B", canvas, 300, 100, 100, 100), kTapOnly);
    Input::InjectTouchDown(0, {150, 150});
    Step();
    // The move has its own frame, so its enter and exit events are logged before the clear below.
    Input::InjectTouchMove(0, c.releaseAt);
    Step();
    log.clear();
    Input::InjectTouchUp(0, c.releaseAt);
    Step();
    EXPECT_EQ(log, c.release);
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, ThePressMustPassTheDragThresholdToBecomeADrag) {
  struct Case {
    const char* name;
    float moveBy;        // pixels to the right, in one move
    bool dragsAtOnce;    // the drag handler clears the threshold at the press
    Events afterPress;   // from the move frame to the release
  };
  // The finger goes down at x 200. Moving 9 or 2 leaves it on Card, which ends at 215, and 20
  // takes it onto Slot at 220. In the last case Card is itself under the pointer at the release
  // and takes drops, so it receives its own drop.
  const Case cases[] = {
      {"below the threshold: no drag, a click", 9, false, {"Card:up", "Card:click", "Card:exit"}},
      {"past it: drag, drop on what is under the pointer, no click", 20, false,
       {"Card:exit", "Slot:enter", "Card:begindrag", "Card:drag", "Card:up", "Slot:drop", "Card:enddrag", "Slot:exit"}},
      {"without a threshold any move drags", 2, true,
       {"Card:begindrag", "Card:drag", "Card:up", "Card:drop", "Card:enddrag", "Card:exit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("Canvas");
    // 115 wide, so that Card meets Slot at x 215 with no gap and a move just past the threshold
    // already reaches Slot.
    Recorder* card = Record(MakeTarget("Card", canvas, 100, 100, 115, 100));
    card->clearDragThreshold = c.dragsAtOnce;
    Record(MakeTarget("Slot", canvas, 215, 100, 100, 100), Recorder::Only({EventKind::PointerEnter, EventKind::PointerExit,
                                                                           EventKind::Drop}));
    Input::InjectTouchDown(0, {200, 150});
    Step();
    // Drops the press frame's events; the list starts with the move.
    log.clear();
    Input::InjectTouchMove(0, {200 + c.moveBy, 150});
    Step();
    Input::InjectTouchUp(0, {200 + c.moveBy, 150});
    Step();
    EXPECT_EQ(log, c.afterPress);
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, EnterAndExitFollowTheMouseAcrossObjectsAndTheirParents) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* panel = MakeTarget("Panel", canvas, 0, 0, 400, 200);
  Record(panel, kTapOnly);
  Record(MakeTarget("A", panel->transform(), 0, 0, 100, 100), kTapOnly);
  Record(MakeTarget("B", panel->transform(), 200, 0, 100, 100), kTapOnly);
  struct Step_ {
    Vector2 to;
    Events expected;
  };
  // One mouse walks through the rows in order. Going from A to the bare panel or on to B brings no
  // event for Panel, since the pointer never left it; (50, 150) is above both children but inside
  // the panel's height of 200.
  const Step_ steps[] = {
      {{50, 50}, {"A:enter", "Panel:enter"}},
      {{60, 60}, {}},
      {{150, 50}, {"A:exit"}},  // still inside the panel
      {{250, 50}, {"B:enter"}},
      {{50, 150}, {"B:exit"}},
      {{600, 500}, {"Panel:exit"}},
  };
  for (const auto& s : steps) {
    log.clear();
    Input::InjectMouseMove(s.to);
    Step();
    EXPECT_EQ(log, s.expected) << "moving to " << s.to.x << ", " << s.to.y;
  }
}

TEST_F(EventSystemTest, TwoFingersAreTwoPointers) {
  Canvas* canvas = MakeCanvas("Canvas");
  Recorder* a = Record(MakeTarget("A", canvas, 0, 0, 100, 100), kTapOnly);
  Record(MakeTarget("B", canvas, 300, 0, 100, 100), kTapOnly);
  Input::InjectTouchDown(0, {50, 50});
  Input::InjectTouchDown(1, {350, 50});
  Step();
  // The first finger's events all come before the second's, not mixed by kind.
  EXPECT_EQ(log, (Events{"A:enter", "A:down", "B:enter", "B:down"}));
  log.clear();
  // The fingers lift in the opposite order to show that one release leaves the other press alone.
  Input::InjectTouchUp(1, {350, 50});
  Step();
  EXPECT_EQ(log, (Events{"B:up", "B:click", "B:exit"}));
  log.clear();
  Input::InjectTouchUp(0, {50, 50});
  Step();
  EXPECT_EQ(log, (Events{"A:up", "A:click", "A:exit"}));
  // One entry for each event A heard (enter, down, up, click, exit), all from finger 0.
  EXPECT_EQ(a->pointers, (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(EventSystemTest, MouseButtonsAreTheirOwnPointers) {
  Canvas* canvas = MakeCanvas("Canvas");
  Recorder* r = Record(MakeTarget("A", canvas, 0, 0, 100, 100), kTapOnly);
  // Button 1 is the right one.
  Input::InjectClick({50, 50}, 1);
  Step(2);
  EXPECT_EQ(log, (Events{"A:enter", "A:down", "A:up", "A:click"}));  // the mouse stays over it: no exit
  const auto right = PointerEventData::InputButton::Right;
  // Hovering belongs to the left button's pointer, -1, so the enter carries Left although only the
  // right button is used. Press, release and click come from the right button's pointer, -2.
  EXPECT_EQ(r->buttons, (std::vector<PointerEventData::InputButton>{PointerEventData::InputButton::Left, right, right, right}));
  EXPECT_EQ(r->pointers, (std::vector<int>{-1, -2, -2, -2}));
}

TEST_F(EventSystemTest, TheWheelScrollsTheNearestScrollHandler) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* list = MakeTarget("List", canvas, 0, 0, 400, 400);
  Record(list, Recorder::Only({EventKind::Scroll}));
  Record(MakeTarget("Row", list->transform(), 0, 0, 400, 50), kTapOnly);
  Input::InjectMouseMove({100, 25});
  Input::InjectMouseScroll({0, 2});
  Step();
  // Row takes no scroll, so the wheel climbs to List; List takes nothing else, so it logs no enter
  // of its own.
  EXPECT_EQ(log, (Events{"Row:enter", "List:scroll"}));
  log.clear();
  Step();
  EXPECT_EQ(log, Events{});  // a wheel turn lasts one frame
}

TEST_F(EventSystemTest, ASecondTapWithinAFractionOfASecondCountsTwoClicks) {
  Canvas* canvas = MakeCanvas("Canvas");
  Record(MakeTarget("A", canvas, 0, 0, 100, 100), kTapOnly);
  Tap({50, 50});
  Input::InjectTouchDown(0, {50, 50});
  Step();
  // Read while the finger is down: the second press already counts 2, before any release.
  auto data = eventSystem->GetPointerData(0);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->clickCount, 2);
  Input::InjectTouchUp(0, {50, 50});
  Step(30);  // half a second
  Input::InjectTouchDown(0, {50, 50});
  Step();
  EXPECT_EQ(eventSystem->GetPointerData(0)->clickCount, 1);
}

TEST_F(EventSystemTest, CanvasOrderDecidesWhichOfTwoOverlappingCanvasesTakesTheTap) {
  struct Case {
    const char* name;
    int firstOrder, secondOrder;
    bool nested;           // the second canvas is nested in the first
    bool overrideSorting;  // and sorts by its own order
    const char* winner;
  };
  // Both targets cover (0, 0) to (200, 200), so the order alone decides. The fourth and fifth
  // cases have the same orders, 3 and -7: without the override the nested -7 is ignored and Second
  // wins as drawn later, with it -7 sorts below 3 and First wins.
  const Case cases[] = {
      {"higher sorting order on top", 5, 0, false, false, "First"},
      {"the other way round", 0, 5, false, false, "Second"},
      {"equal: the later one in the hierarchy", 0, 0, false, false, "Second"},
      {"nested without override: drawn after its parent's earlier children", 3, -7, true, false, "Second"},
      {"nested with override below its parent", 3, -7, true, true, "First"},
      {"nested with override above", 0, 2, true, true, "Second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* first = MakeCanvas("CanvasA", c.firstOrder);
    Record(MakeTarget("First", first, 0, 0, 200, 200), kTapOnly);
    const bool nested = c.nested;
    Canvas* second = MakeCanvas("CanvasB", c.secondOrder, nested ? first->gameObject() : nullptr);
    if (nested) {
      auto* rt = second->GetComponent<RectTransform>();
      // Stretches the nested canvas over its parent, so that Second lands on the same pixels as
      // First.
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      rt->sizeDelta = {0, 0};
      second->overrideSorting = c.overrideSorting;
    }
    Record(MakeTarget("Second", second, 0, 0, 200, 200), kTapOnly);
    log.clear();
    Tap({100, 100});
    ASSERT_FALSE(log.empty());
    // The first entry is the winner's enter, the second its press.
    EXPECT_EQ(log[1], std::string(c.winner) + ":down");
    Destroy(first->gameObject());
    // A nested canvas goes with its parent, so only a separate one is destroyed here.
    if (!nested) Destroy(second->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, ACanvasGroupThatBlocksNoRaysLetsTheTapThrough) {
  struct Case {
    const char* name;
    bool blocksRaycasts;
    bool ignoreParentGroups;  // on an inner group that blocks
    const char* winner;
  };
  const Case cases[] = {
      {"blocking", true, false, "Front"},
      {"not blocking", false, false, "Back"},
      {"an inner group that ignores its parents blocks again", false, true, "Front"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("Canvas");
    Record(MakeTarget("Back", canvas, 0, 0, 200, 200), kTapOnly);
    // The holder is a bare rectangle that only carries the group; the group acts on Front below
    // it.
    GameObject* holder = MakeRect("Holder", canvas->gameObject(), 0, 0, 200, 200)->gameObject();
    holder->AddComponent<CanvasGroup>()->blocksRaycasts = c.blocksRaycasts;
    GameObject* front = MakeTarget("Front", holder->transform(), 0, 0, 200, 200);
    Record(front, kTapOnly);
    // The inner group keeps its default of blocking, and ignoring its parents cuts off the
    // holder's setting, so Front can be hit again.
    if (c.ignoreParentGroups) front->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
    log.clear();
    Tap({100, 100});
    // Stops here if no press was logged, as the next line reads the second entry.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], std::string(c.winner) + ":down");
    Destroy(canvas->gameObject());
    Step();
  }
}

TEST_F(EventSystemTest, PressingASelectableSelectsItAndPressingElsewhereDeselects) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* a = MakeTarget("A", canvas, 0, 0, 100, 100);
  a->AddComponent<Selectable>();
  // A raycast target without a Selectable: pressing it hits something, yet clears the selection.
  MakeTarget("Empty", canvas, 300, 0, 100, 100);
  Tap({50, 50});
  EXPECT_EQ(eventSystem->currentSelectedGameObject(), a);
  Tap({350, 50});
  EXPECT_EQ(eventSystem->currentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, WithoutAMouseUsedOnlyTouchesArePointers) {
  Canvas* canvas = MakeCanvas("Canvas");
  Record(MakeTarget("A", canvas, 0, 0, 100, 100), kTapOnly);
  Tap({50, 50});
  log.clear();
  Step(3);  // the finger drove mouse button 0 to (50, 50), but no mouse is there to hover
  EXPECT_EQ(log, Events{});
  EXPECT_FALSE(eventSystem->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, RaycastAllSortsFrontFirst) {
  Canvas* canvas = MakeCanvas("Canvas");
  GameObject* back = MakeTarget("Back", canvas, 0, 0, 200, 200);
  GameObject* middle = MakeTarget("Middle", back->transform(), 0, 0, 200, 200);
  GameObject* top = MakeTarget("Top", canvas, 0, 0, 200, 200);
  // No frame is stepped here, so the canvases are brought up to date by hand before the raycast.
  Canvas::ForceUpdateCanvases();
  // The raycast is called directly with pointer data made here; only the position is filled in.
  PointerEventData data(eventSystem);
  data.position = {100, 100};
  std::vector<RaycastResult> hits;
  eventSystem->RaycastAll(data, hits);
  ASSERT_EQ(hits.size(), 3u);
  // Drawing goes Back, then its child Middle, then the later sibling Top; the hits come in the
  // reverse order.
  EXPECT_EQ(hits[0].gameObject.Get(), top);
  EXPECT_EQ(hits[1].gameObject.Get(), middle);
  EXPECT_EQ(hits[2].gameObject.Get(), back);
  // A larger depth means nearer to the front.
  EXPECT_GT(hits[0].depth, hits[1].depth);
}

}  // namespace
