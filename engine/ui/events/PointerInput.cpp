/*
 * Turns the touches or the mouse of one frame into pointer events. Process chooses the source;
 * each pointer then gets its movement and position, a ray cast, and its press, release, hover and
 * drag steps, with its state kept in mPointers between frames. Handlers run in the middle of these
 * steps and may destroy objects or reset the input, so objects are held as Ref and looked up again
 * after a send, while the pointer data is held by shared_ptr. Hover comes before a press for the
 * mouse; for a touch, Press does the entering itself.
 */
#include "engine/ui/events/PointerInput.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/events/EventSystem.h"
#include "engine/ui/events/ExecuteEvents.h"

namespace Engine {
namespace {

// Presses on one object closer together than this count as one more click.
constexpr float kMultiClickSeconds = 0.3f;

constexpr struct {
  int button;
  int pointerId;
  PointerEventData::InputButton which;
} kMouseButtons[] = {
    {0, PointerEventData::kMouseLeftId, PointerEventData::InputButton::Left},
    {1, PointerEventData::kMouseRightId, PointerEventData::InputButton::Right},
    {2, PointerEventData::kMouseMiddleId, PointerEventData::InputButton::Middle},
};

// The nearest object that is, or is above, both a and b; an object counts as its own ancestor.
// Siblings under one panel give the panel; separate trees or a null argument give null.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* x = a; x; x = x->GetParent())
    for (GameObject* y = b; y; y = y->GetParent())
      if (x == y) return x;
  return nullptr;
}

// Keeps the selection when the press lands on the selected object or on a child that leads up to
// it; otherwise clears it. Nothing is selected here: that is left to the handlers that follow.
void DeselectIfSelectionChanged(EventSystem& es, GameObject* current, BaseEventData& data) {
  if (ExecuteEvents::GetEventHandler<ISelectHandler>(current) != es.currentSelectedGameObject())
    es.SetSelectedGameObject(nullptr, &data);
}

}  // namespace

void PointerInput::Reset(EventSystem&) {
  // The map is emptied before any exit event goes out, so a handler that looks up a pointer finds
  // none, while the local map keeps the data alive.
  auto pointers = std::move(mPointers);
  mPointers.clear();
  for (auto& [id, data] : pointers) ExitAndEnter(*data, nullptr);
}

bool PointerInput::ShouldStartDrag(Vector2 pressPosition, Vector2 position, float threshold, bool useDragThreshold) {
  if (!useDragThreshold) return true;
  const Vector2 moved = position - pressPosition;
  // Compares squares, which needs no root. With a threshold of 10, a move of (6, 8) gives 36 + 64
  // = 100 and just starts a drag.
  return glm::dot(moved, moved) >= threshold * threshold;
}

std::shared_ptr<PointerEventData> PointerInput::Find(int pointerId) const {
  auto it = mPointers.find(pointerId);
  return it == mPointers.end() ? nullptr : it->second;
}

PointerEventData& PointerInput::Pointer(EventSystem& es, int id, bool& created) {
  // The lookup inserts an empty slot for a new id, and that empty slot is how a first use is
  // recognised.
  auto& slot = mPointers[id];
  created = !slot;
  if (created) {
    slot = std::make_shared<PointerEventData>(&es);
    slot->pointerId = id;
  }
  return *slot;
}

void PointerInput::Raycast(EventSystem& es, PointerEventData& data) {
  if (!mPrepared) {
    // Rectangles follow their layout lazily: place them once, before the first ray of the pass.
    GraphicRegistry::Get().ApplyLayouts();
    mPrepared = true;
  }
  es.RaycastAll(data, mHits);
  // With no hit the old one must go, or the pointer would still seem to be over what it has left.
  if (mHits.empty()) data.pointerCurrentRaycast.Clear();
  else data.pointerCurrentRaycast = mHits.front();
  mHits.clear();
}

void PointerInput::Process(EventSystem& es) {
  mPrepared = false;
  // Touches win: while there are any, the mouse is not read at all.
  if (Input::touchCount() > 0) ProcessTouches(es);
  else if (Input::mousePresent()) ProcessMouse(es);
}

void PointerInput::ProcessTouches(EventSystem& es) {
  for (const Touch& touch : Input::touches()) {
    bool created = false;
    PointerEventData& data = Pointer(es, touch.fingerId, created);
    auto keep = data.shared_from_this();  // a handler may reset the input
    // A finger first seen in a later phase still gets a press, so its release or drag has
    // something to refer to. A finger that begins and ends in one frame gets both, press first.
    const bool pressed = touch.phase == TouchPhase::Began || created;
    const bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    // Taken before the position is overwritten: from x 100 to x 112 the delta is 12. A new press
    // has no earlier place to measure from.
    data.delta = pressed ? Vector2{0, 0} : touch.position - data.position;
    data.position = touch.position;
    data.scrollDelta = {0, 0};
    data.button = PointerEventData::InputButton::Left;
    Raycast(es, data);
    if (pressed) Press(es, data, true);
    if (released) {
      // A cancelled touch still sends pointer up, and an end drag if it was dragging, but no
      // click.
      if (touch.phase == TouchPhase::Canceled) data.eligibleForClick = false;
      Release(data, true);  // the finger's state stays for its next press (click counts)
    } else {
      ExitAndEnter(data, data.pointerCurrentRaycastObject());
      Drag(es, data);
    }
  }
}

void PointerInput::ProcessMouse(EventSystem& es) {
  bool created = false;
  PointerEventData& left = Pointer(es, PointerEventData::kMouseLeftId, created);
  auto keepLeft = left.shared_from_this();
  const Vector2 position(Input::mousePosition());
  left.delta = created ? Vector2{0, 0} : position - left.position;
  left.position = position;
  left.scrollDelta = Input::mouseScrollDelta();
  left.button = PointerEventData::InputButton::Left;
  Raycast(es, left);
  GameObject* current = left.pointerCurrentRaycastObject();
  // Hover follows the left button's pointer; the other buttons share its place and hit.
  ExitAndEnter(left, current);
  for (const auto& b : kMouseButtons) {
    bool made = false;
    PointerEventData& data = Pointer(es, b.pointerId, made);
    auto keep = data.shared_from_this();
    if (b.pointerId != PointerEventData::kMouseLeftId) {
      data.delta = made ? Vector2{0, 0} : position - data.position;
      data.position = position;
      data.scrollDelta = {0, 0};
      data.button = b.which;
      data.pointerCurrentRaycast = left.pointerCurrentRaycast;
    }
    // Down is handled before up, so a button pressed and let go within one frame still makes a
    // full click.
    if (Input::GetMouseButtonDown(b.button)) Press(es, data, false);
    if (Input::GetMouseButtonUp(b.button)) Release(data, false);
    Drag(es, data);
  }
  if (left.IsScrolling())
    ExecuteEvents::ExecuteHierarchy<IScrollHandler>(ExecuteEvents::GetEventHandler<IScrollHandler>(current), left);
}

void PointerInput::Press(EventSystem& es, PointerEventData& data, bool enterFirst) {
  GameObject* current = data.pointerCurrentRaycastObject();
  data.eligibleForClick = true;
  data.delta = {0, 0};
  data.dragging = false;
  // Set again on each press, since a handler may have cleared it during the last one.
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;
  // Runs before the down event, so a down handler that selects its object is not undone by it.
  DeselectIfSelectionChanged(es, current, data);
  if (enterFirst && data.pointerEnter.Get() != current) ExitAndEnter(data, current);

  GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(current, data);
  // With no down handler above the hit, the click handler counts as pressed; otherwise an object
  // that only takes clicks could not match at release.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
  const float now = Time::unscaledTime();
  // Presses of one object at 1.0, 1.2 and 1.6 s count 1, 2, 1, as the last gap is 0.4 s. This has
  // to come before SetPointerPress, which overwrites lastPress, and before clickTime moves on.
  if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < kMultiClickSeconds) ++data.clickCount;
  else data.clickCount = 1;
  data.clickTime = now;
  data.SetPointerPress(pressed);
  data.rawPointerPress = Ref<GameObject>(current);
  // The drag target is fixed at the press and stays the same wherever the pointer goes afterwards.
  data.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(current));
  if (GameObject* drag = data.pointerDrag.Get()) ExecuteEvents::Execute<IInitializePotentialDragHandler>(drag, data);
}

void PointerInput::Release(PointerEventData& data, bool isTouch) {
  GameObject* current = data.pointerCurrentRaycastObject();
  ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress(), data);
  // A click needs the release to lead up to the very object that was pressed. If a child took the
  // down but only its parent handles clicks, the two differ and no click is sent.
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
  // Read after the up event, whose handler may have destroyed the object.
  GameObject* pressed = data.pointerPress();
  if (pressed && pressed == clickHandler && data.eligibleForClick)
    ExecuteEvents::Execute<IPointerClickHandler>(pressed, data);
  // Noted before the state is cleared. Drop goes out first, with the press still in place; end
  // drag follows once the press is gone, but while dragging and pointerDrag still hold.
  const bool dragged = data.pointerDrag.IsAlive() && data.dragging;
  if (dragged) ExecuteEvents::ExecuteHierarchy<IDropHandler>(current, data);
  data.eligibleForClick = false;
  data.SetPointerPress(nullptr);
  data.rawPointerPress.Reset();
  if (dragged) ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.Get(), data);
  data.dragging = false;
  data.pointerDrag.Reset();
  // A lifted finger is over nothing, whereas the mouse goes on hovering.
  if (isTouch) ExitAndEnter(data, nullptr);
}

void PointerInput::Drag(EventSystem& es, PointerEventData& data) {
  // Press zeroes the delta, so the frame of a press does not start a drag, even with the threshold
  // off.
  if (!data.pointerDrag.IsAlive() || !data.IsPointerMoving()) return;
  if (!data.dragging && ShouldStartDrag(data.pressPosition, data.position, static_cast<float>(es.pixelDragThreshold),
                                        data.useDragThreshold)) {
    // Begin handlers still see dragging as false. The first drag event follows in the same call,
    // and is dropped if the begin handler destroyed the object.
    ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.Get(), data);
    data.dragging = true;
  }
  if (!data.dragging) return;
  // Once dragging, the press is no click; a pressed object that does not drag is let go now.
  if (GameObject* pressed = data.pointerPress(); pressed && pressed != data.pointerDrag.Get()) {
    ExecuteEvents::Execute<IPointerUpHandler>(pressed, data);
    data.SetPointerPress(nullptr);
    data.rawPointerPress.Reset();
  }
  data.eligibleForClick = false;
  ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.Get(), data);
}

void PointerInput::ExitAndEnter(PointerEventData& data, GameObject* target) {
  // Also taken when the entered object was destroyed: the surviving objects around it get an exit,
  // and the whole chain of the new target is entered afresh below.
  if (!target || !data.pointerEnter) {
    const std::vector<Ref<GameObject>> hovered = data.hovered;
    for (const auto& h : hovered) ExecuteEvents::Execute<IPointerExitHandler>(h.Get(), data);
    data.hovered.clear();
    if (!target) {
      data.pointerEnter.Reset();
      return;
    }
  }
  if (data.pointerEnter.Get() == target) return;
  GameObject* common = CommonRoot(data.pointerEnter.Get(), target);
  // The chains are taken before any handler runs, since a handler may move or destroy objects.
  auto chain = [common](GameObject* from) {
    std::vector<Ref<GameObject>> out;
    for (GameObject* t = from; t && t != common; t = t->GetParent()) out.emplace_back(t);
    return out;
  };
  // Both chains stop short of the common ancestor, which hears nothing. From a button to a slider
  // in one panel, the button exits and the slider enters; from the button to the panel itself,
  // only the button's exit is sent.
  const std::vector<Ref<GameObject>> leaving = chain(data.pointerEnter.Get());
  const std::vector<Ref<GameObject>> entering = chain(target);
  for (const auto& r : leaving) {
    ExecuteEvents::Execute<IPointerExitHandler>(r.Get(), data);
    std::erase_if(data.hovered, [&r](const Ref<GameObject>& h) { return !h || h == r; });
  }
  // Set between the two loops, so exit handlers see the old object in pointerEnter and enter
  // handlers the new one.
  data.pointerEnter = Ref<GameObject>(target);
  for (const auto& r : entering) {
    if (!r) continue;
    ExecuteEvents::Execute<IPointerEnterHandler>(r.Get(), data);
    data.hovered.push_back(r);
  }
}

}  // namespace Engine
