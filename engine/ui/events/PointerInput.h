#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/ui/events/PointerEventData.h"
#include "engine/ui/events/RaycastResult.h"

namespace Engine {

class EventSystem;
class GameObject;

// Turns the frame's pointers into events, by these rules:
// - enter and exit as the object under a pointer changes, to every object on the
//   way up from it to the first one shared with the old (a finger that lifts
//   leaves them all);
// - down to the nearest object upward that takes it (else the pointer press goes
//   to the nearest click handler), up to that pressed object at the release, and
//   a click only when the release is over the pressed object's own click handler;
// - the nearest drag handler gets initializePotentialDrag at the press, beginDrag
//   once the pointer has moved pixelDragThreshold pixels from where it went down
//   (at the first move when useDragThreshold is off), drag at each move, and
//   endDrag at the release, with drop before it to the object under the pointer;
//   a press that became a drag is no click, and a pressed object that is not the
//   drag handler gets its up when the drag begins;
// - scroll to the nearest scroll handler under the mouse.
// Each finger is its own pointer; a cancelled touch releases without a click.
class PointerInput {
 public:
  void Process(EventSystem& eventSystem);
  // Exits what the pointers are in and forgets them.
  void Reset(EventSystem& eventSystem);
  std::shared_ptr<PointerEventData> Find(int pointerId) const;

  static bool ShouldStartDrag(Vector2 pressPosition, Vector2 position, float threshold, bool useDragThreshold);

 private:
  PointerEventData& Pointer(EventSystem& es, int id, bool& created);
  void Raycast(EventSystem& es, PointerEventData& data);
  void ProcessTouches(EventSystem& es);
  void ProcessMouse(EventSystem& es);
  void Press(EventSystem& es, PointerEventData& data, bool enterFirst);
  void Release(PointerEventData& data, bool isTouch);
  void Drag(EventSystem& es, PointerEventData& data);
  static void ExitAndEnter(PointerEventData& data, GameObject* target);

  std::map<int, std::shared_ptr<PointerEventData>> mPointers;
  std::vector<RaycastResult> mHits;
  bool mPrepared = false;  // the rectangles were placed for this pass
};

}  // namespace Engine
