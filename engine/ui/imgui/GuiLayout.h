#pragma once
// Automatic placement for the immediate-mode GUI: controls flow down a vertical
// group (or across a horizontal one) inside an area, the screen at first. Placement
// is worked out as the calls come, in one pass, so a scroll view learns its
// content's size at its end and clamps by the size of the frame before.
#include <string>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/ui/imgui/GuiStyle.h"

namespace Engine {

class GUILayout {
 public:
  static constexpr float kSpacing = 4;

  // A group of the GUI (relative coordinates and clipping) in which layout starts over.
  static void BeginArea(const Rect& rect);
  static void BeginArea(const Rect& rect, const GUIStyle& style);
  static void EndArea();
  static void BeginHorizontal();
  static void EndHorizontal();
  static void BeginVertical();
  static void EndVertical();
  // Takes the rest of the current group; the content flows inside, as wide as the view.
  static Vector2 BeginScrollView(Vector2 scroll);
  static void EndScrollView();
  static void Space(float pixels);

  static void Label(const std::string& text);
  static void Label(const std::string& text, const GUIStyle& style);
  // Width or height below 0: the text's size (the group's width for a label).
  static bool Button(const std::string& text, float width = -1, float height = -1);
  static int SelectionGrid(int selected, const std::vector<std::string>& texts, int xCount, float minHeight = 0);

  // The next rectangle of that size in the current group (width < 0: the group's).
  static Rect GetRect(float width, float height);
};

}  // namespace Engine
