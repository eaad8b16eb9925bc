#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

namespace Engine {

class Component;

enum class KeyCode : int { None = 0, Backspace = 8, Return = 13, Escape = 27, Space = 32, Menu = 319 };

// Keys, mouse and touches as the current frame sees them. The runner and tests
// inject events; they apply at the start of the next frame (step 2 of the
// frame, after the clock), in the order they were injected.
class Input {
 public:
  // ---- keys
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetKey(int key) { return GetKey(static_cast<KeyCode>(key)); }
  static bool GetKeyDown(int key) { return GetKeyDown(static_cast<KeyCode>(key)); }
  static bool GetKeyUp(int key) { return GetKeyUp(static_cast<KeyCode>(key)); }

  // ---- mouse: buttons 0 (primary) to 2; other numbers read as up
  static constexpr int kMouseButtons = 3;
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // Pixels from the screen's bottom-left corner; z is 0.
  static Vector3 mousePosition();
  // The wheel's turn in this frame: y up (away from the user) is positive.
  static Vector2 mouseScrollDelta();
  // True once a mouse event (not one a touch drives) has applied in this run.
  static bool mousePresent();

  // ---- touches, in the order their fingers went down; an ended or cancelled
  // touch is listed for the frame it ended in, then leaves the list.
  static int touchCount();
  static std::vector<Touch> touches();
  // Throws std::out_of_range outside 0 .. touchCount() - 1.
  static Touch GetTouch(int index);
  // On (the default): the touch that goes down while no other is on the screen
  // also drives mouse button 0 and the mouse position until it ends.
  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool on);

  // ---- waking on a press
  // Takes a running component out of the frame's Update list until the next frame
  // whose primary button (or the touch driving it) goes down; that frame's Update
  // step calls it again, from the list's end.
  static void SleepUntilPrimaryDown(Component& component);

  // ---- injection
  // A press and release: down in the next frame, up in the frame after.
  static void InjectKeyPress(KeyCode key);
  static void InjectKeyDown(KeyCode key);
  static void InjectKeyUp(KeyCode key);

  static void InjectMouseMove(Vector2 position);
  // Down and up also move the mouse to the position first.
  static void InjectMouseDown(int button, Vector2 position);
  static void InjectMouseUp(int button, Vector2 position);
  // Down at the position in the next frame, up in the frame after.
  static void InjectClick(Vector2 position, int button = 0);
  // A wheel turn in the next frame; turns injected for one frame add up.
  static void InjectMouseScroll(Vector2 delta);

  static void InjectTouchDown(int fingerId, Vector2 position);
  static void InjectTouchMove(int fingerId, Vector2 position);
  static void InjectTouchUp(int fingerId, Vector2 position);
  static void InjectTouchCancel(int fingerId);
  // A touch down in the next frame and up at the same place in the frame after.
  static void InjectTap(Vector2 position, int fingerId = 0);

  // Installs the per-frame step on the live runtime (done by the runner and fixtures).
  static void Install();
};

}  // namespace Engine
