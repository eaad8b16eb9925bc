#pragma once
#include <vector>

namespace Engine {

enum class KeyCode : int { None = 0, Backspace = 8, Return = 13, Escape = 27, Space = 32, Menu = 319 };

// Keys as the current frame sees them. The runner and tests inject presses;
// they apply at the start of the next frame.
class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetKey(int key) { return GetKey(static_cast<KeyCode>(key)); }
  static bool GetKeyDown(int key) { return GetKeyDown(static_cast<KeyCode>(key)); }
  static bool GetKeyUp(int key) { return GetKeyUp(static_cast<KeyCode>(key)); }

  // A press and release: down in the next frame, up in the frame after.
  static void InjectKeyPress(KeyCode key);
  static void InjectKeyDown(KeyCode key);
  static void InjectKeyUp(KeyCode key);
  // Installs the per-frame step on the live runtime (done by the runner and fixtures).
  static void Install();
};

}  // namespace Engine
