#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/events/RaycastResult.h"

namespace Engine {

class Camera;
class EventSystem;
class GameObject;

// What every event carries: the event system, and whether a handler used it.
class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* eventSystem = nullptr);
  virtual ~BaseEventData() = default;
  EventSystem* eventSystem() const;
  bool used() const { return mUsed; }
  void Use() { mUsed = true; }
  void Reset() { mUsed = false; }
  GameObject* selectedObject() const;
  void SetSelectedObject(GameObject* go);

 private:
  Ref<EventSystem> mEventSystem;
  bool mUsed = false;
};

// One pointer's state, kept per pointer id across frames: touches by finger
// (from 0), the mouse's buttons as -1 (left), -2 (right) and -3 (middle). Positions
// are pixels from the screen's bottom-left corner. Held by std::shared_ptr, so a
// handler (a Lua one too) may keep it past the event.
class PointerEventData : public BaseEventData, public std::enable_shared_from_this<PointerEventData> {
 public:
  enum class InputButton : int32_t { Left = 0, Right = 1, Middle = 2 };
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;

  explicit PointerEventData(EventSystem* eventSystem = nullptr) : BaseEventData(eventSystem) {}

  int pointerId = 0;
  Vector2 position{0, 0};
  Vector2 delta{0, 0};  // moved since the last frame
  Vector2 pressPosition{0, 0};
  Vector2 scrollDelta{0, 0};
  InputButton button = InputButton::Left;
  float clickTime = 0;  // unscaled time of the last press
  int clickCount = 0;   // presses in a row on one object, each within 0.3 s of the last
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;  // a handler may clear it in OnInitializePotentialDrag

  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Ref<GameObject> pointerEnter;     // the object under the pointer that took the enter
  Ref<GameObject> rawPointerPress;  // what was under the pointer at the press
  Ref<GameObject> pointerDrag;      // the drag handler found at the press
  Ref<GameObject> lastPress;        // the pressed object before the current one
  std::vector<Ref<GameObject>> hovered;  // every object the pointer is inside, nearest first

  GameObject* pointerCurrentRaycastObject() const { return pointerCurrentRaycast.gameObject.Get(); }
  // The object that took the press (a down handler, or else a click handler); null between presses.
  GameObject* pointerPress() const { return mPointerPress.Get(); }
  void SetPointerPress(GameObject* go);
  const Camera* enterEventCamera() const;
  const Camera* pressEventCamera() const;
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }

 private:
  Ref<GameObject> mPointerPress;
};

constexpr auto EnumNamesOf(PointerEventData::InputButton) {
  using enum PointerEventData::InputButton;
  return EnumTable<PointerEventData::InputButton>({{Left, "Left"}, {Right, "Right"}, {Middle, "Middle"}});
}

}  // namespace Engine
