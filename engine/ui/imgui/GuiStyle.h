#pragma once
// How the immediate-mode GUI draws a control: a background picture stretched over
// its rectangle, the text's colour, size, alignment and wrapping, and the padding
// between the two. A skin holds one style per kind of control and the font.
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Math.h"
#include "engine/ui/text/Font.h"
#include "engine/ui/text/TextGenerator.h"

namespace Engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  RectOffset() = default;
  RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

struct GUIStyleState {
  std::shared_ptr<Texture> background;  // none: nothing behind the text
  Color textColor{1, 1, 1, 1};
};

struct GUIStyle {
  GUIStyleState normal;
  GUIStyleState active;  // while pressed; a state without background takes normal's
  RectOffset padding;
  int fontSize = 0;  // 0: the skin's
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  bool richText = true;
  float fixedWidth = 0, fixedHeight = 0;  // 0: as the caller or the layout says
};

// A 1 x 1 picture of one colour, as styles take backgrounds.
std::shared_ptr<Texture> GuiColorTexture(const Color& color);

struct GUISkin {
  std::shared_ptr<Font> font;  // none: the default system font
  int fontSize = 14;
  GUIStyle box, label, button, textField, textArea, window, scrollView;

  // The look the GUI starts with: dark translucent boxes and buttons, white text.
  static GUISkin Default();
};

}  // namespace Engine
