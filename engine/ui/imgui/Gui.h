#pragma once
// The immediate-mode GUI's controls, called from a client's OnGUI (GuiSystem.h).
// Rectangles are GUI pixels relative to the current group (the screen's top-left
// at first, y down). Outside a pass every call does nothing and answers its input.
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Rect.h"
#include "engine/ui/imgui/GuiStyle.h"

namespace Engine {

class GUI {
 public:
  static GUISkin& skin();
  static Color color();
  static void SetColor(const Color& color);
  static glm::mat4 matrix();
  static void SetMatrix(const glm::mat4& matrix);
  // Lower draws over higher and takes input first; takes effect from the next frame.
  static int depth();
  static void SetDepth(int depth);

  static void Box(const Rect& rect, const std::string& text);
  static void Box(const Rect& rect, const std::string& text, const GUIStyle& style);
  static void Label(const Rect& rect, const std::string& text);
  static void Label(const Rect& rect, const std::string& text, const GUIStyle& style);
  static void DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture);
  // True in the pass of a release over the button that was pressed on it.
  static bool Button(const Rect& rect, const std::string& text);
  static bool Button(const Rect& rect, const std::string& text, const GUIStyle& style);
  // The text as edited: a press gives the field the keys; Backspace deletes.
  static std::string TextField(const Rect& rect, const std::string& text);
  static std::string TextField(const Rect& rect, const std::string& text, const GUIStyle& style);
  // Buttons, xCount a row; answers the one clicked, else selected.
  static int SelectionGrid(const Rect& rect, int selected, const std::vector<std::string>& texts, int xCount);
  static int SelectionGrid(const Rect& rect, int selected, const std::vector<std::string>& texts, int xCount,
                           const GUIStyle& style);
  // The content (viewRect, relative to the view) shows through position, moved by
  // scroll (clamped to the content); answers the scroll. The wheel moves it.
  static Vector2 BeginScrollView(const Rect& position, Vector2 scroll, const Rect& viewRect);
  static void EndScrollView();
  static void BeginGroup(const Rect& rect);
  static void EndGroup();
  // A box with a title whose content (relative to the window) the function draws.
  static Rect Window(int id, const Rect& rect, const std::function<void(int)>& content, const std::string& title);
};

}  // namespace Engine
