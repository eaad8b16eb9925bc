#pragma once
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace Engine {

enum class GuiEventType { MouseDown, MouseUp, MouseDrag, ScrollWheel, KeyDown, Repaint, Used };

// What one OnGUI pass answers to. Each frame the GUI runs a pass per input event
// (presses, releases, drags, the wheel, keys) and, when the screen is drawn, one
// Repaint pass. Positions are GUI pixels: from the screen's top-left, y down.
class GuiEvent {
 public:
  GuiEventType type = GuiEventType::Repaint;
  Vector2 mousePosition{0, 0};
  Vector2 delta{0, 0};  // a drag's move since the last frame, or the wheel's turn (y down)
  int button = 0;
  KeyCode keyCode = KeyCode::None;

  // Later controls of this pass, and later clients, let the event be.
  void Use() { type = GuiEventType::Used; }
  bool isMouse() const {
    return type == GuiEventType::MouseDown || type == GuiEventType::MouseUp || type == GuiEventType::MouseDrag;
  }
  // The event of the pass running; none outside one.
  static GuiEvent* current();
};

}  // namespace Engine
