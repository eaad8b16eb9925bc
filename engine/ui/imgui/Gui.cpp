/*
 * Draws the controls and answers input in the same call, once per event pass, through the state
 * kept in GuiSystem. Controls that react take an id by call order, and hotControl (the pressed
 * button) or keyboardControl (the field with the keys) remembers it between passes. A caller must
 * therefore make the same calls in the same order in each pass, or a press and its release meet
 * different controls. A control that answers an event uses it up, which changes its type but
 * leaves the pass running.
 */
#include "engine/ui/imgui/Gui.h"

#include <algorithm>

#include "engine/ui/imgui/GuiSystem.h"

namespace Engine {

namespace {

// The system while a pass runs, else null. A used event still counts as a pass, so later controls
// go on taking ids and drawing.
GuiSystem* Pass() {
  GuiSystem& gui = GuiSystem::Get();
  return gui.currentEvent() ? &gui : nullptr;
}

}  // namespace

GUISkin& GUI::skin() { return GuiSystem::Get().skin; }
Color GUI::color() { return GuiSystem::Get().color; }
void GUI::SetColor(const Color& color) { GuiSystem::Get().color = color; }
glm::mat4 GUI::matrix() { return GuiSystem::Get().matrix; }
void GUI::SetMatrix(const glm::mat4& matrix) { GuiSystem::Get().matrix = matrix; }
int GUI::depth() { return GuiSystem::Get().depth; }
void GUI::SetDepth(int depth) { GuiSystem::Get().depth = depth; }

void GUI::Box(const Rect& rect, const std::string& text) { Box(rect, text, skin().box); }
void GUI::Box(const Rect& rect, const std::string& text, const GUIStyle& style) {
  if (GuiSystem* gui = Pass()) gui->DrawStyle(rect, text, style);
}

void GUI::Label(const Rect& rect, const std::string& text) { Label(rect, text, skin().label); }
void GUI::Label(const Rect& rect, const std::string& text, const GUIStyle& style) {
  if (GuiSystem* gui = Pass()) gui->DrawStyle(rect, text, style);
}

void GUI::DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture) {
  if (GuiSystem* gui = Pass()) gui->DrawTexture(rect, texture, {1, 1, 1, 1});
}

bool GUI::Button(const Rect& rect, const std::string& text) { return Button(rect, text, skin().button); }
bool GUI::Button(const Rect& rect, const std::string& text, const GUIStyle& style) {
  GuiSystem* gui = Pass();
  if (!gui) return false;
  // Taken before the event is looked at, so that the numbering of later controls does not depend
  // on what this one does.
  const int id = gui->NextControlId();
  GuiEvent& e = *gui->currentEvent();
  bool clicked = false;
  if (e.type == GuiEventType::MouseDown && e.button == 0 && gui->MouseOver(rect)) {
    gui->hotControl = id;
    e.Use();
  } else if (e.type == GuiEventType::MouseUp && e.button == 0 && gui->hotControl == id) {
    // The release ends the press wherever the pointer is and is used up; it counts as a click only
    // over the button.
    gui->hotControl = 0;
    clicked = gui->MouseOver(rect);
    e.Use();
  }
  gui->DrawStyle(rect, text, style, gui->hotControl == id);
  return clicked;
}

std::string GUI::TextField(const Rect& rect, const std::string& text) { return TextField(rect, text, skin().textField); }
std::string GUI::TextField(const Rect& rect, const std::string& text, const GUIStyle& style) {
  GuiSystem* gui = Pass();
  if (!gui) return text;
  const int id = gui->NextControlId();
  GuiEvent& e = *gui->currentEvent();
  std::string edited = text;
  if (e.type == GuiEventType::MouseDown && e.button == 0) {
    if (gui->MouseOver(rect)) {
      gui->keyboardControl = id;
      // A press elsewhere takes the keys from this field but is not used, so the control under it
      // can still answer.
      e.Use();
    } else if (gui->keyboardControl == id) {
      gui->keyboardControl = 0;
    }
  } else if (e.type == GuiEventType::KeyDown && gui->keyboardControl == id) {
    if (e.keyCode == KeyCode::Backspace && !edited.empty()) {
      size_t cut = edited.size() - 1;  // a whole UTF-8 character
      while (cut > 0 && (static_cast<unsigned char>(edited[cut]) & 0xC0) == 0x80) --cut;
      edited.erase(cut);
    } else if (e.keyCode == KeyCode::Space) {
      edited += ' ';
    }
    e.Use();
  }
  gui->DrawStyle(rect, edited, style, gui->keyboardControl == id);
  return edited;
}

int GUI::SelectionGrid(const Rect& rect, int selected, const std::vector<std::string>& texts, int xCount) {
  return SelectionGrid(rect, selected, texts, xCount, skin().button);
}
int GUI::SelectionGrid(const Rect& rect, int selected, const std::vector<std::string>& texts, int xCount,
                       const GUIStyle& style) {
  // With no texts there would be zero rows to divide the height by.
  if (texts.empty() || !Pass()) return selected;
  const int columns = std::max(1, xCount);
  // Rounded up: 5 texts in 2 columns give (5 + 1) / 2 = 3 rows.
  const int rows = (static_cast<int>(texts.size()) + columns - 1) / columns;
  const float spacing = 2;
  // The gaps come off before the split: 100 wide in 2 columns gives cells of 49, at x 0 and 51.
  const float w = (rect.width - spacing * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  const float h = (rect.height - spacing * static_cast<float>(rows - 1)) / static_cast<float>(rows);
  int answer = selected;
  for (size_t i = 0; i < texts.size(); ++i) {
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    const Rect cell{rect.x + static_cast<float>(col) * (w + spacing), rect.y + static_cast<float>(row) * (h + spacing), w, h};
    GUIStyle look = style;
    // The selected cell borrows the pressed look, on a copy of the style; without an active
    // background it looks like the others.
    if (static_cast<int>(i) == selected && style.active.background) look.normal = style.active;
    // The loop goes on after a click, so each cell takes its id in every pass.
    if (Button(cell, texts[i], look)) answer = static_cast<int>(i);
  }
  return answer;
}

Vector2 GUI::BeginScrollView(const Rect& position, Vector2 scroll, const Rect& viewRect) {
  GuiSystem& gui = GuiSystem::Get();
  GuiSystem* pass = Pass();
  if (!pass) return scroll;
  const int id = gui.NextControlId();
  GuiEvent& e = *gui.currentEvent();
  if (e.type == GuiEventType::ScrollWheel && gui.MouseOver(position)) {
    scroll += e.delta * 20.0f;
    e.Use();
  }
  // The furthest scroll on each axis: content 300 high in a view of 100 gives 200, and content
  // smaller than the view gives 0.
  const Vector2 most{std::max(0.0f, viewRect.width - position.width), std::max(0.0f, viewRect.height - position.height)};
  // Clamped in each pass, not just on the wheel, so a scroll kept from longer content comes back
  // into range.
  scroll = glm::clamp(scroll, Vector2{0, 0}, most);
  gui.controlState()[id] = {viewRect.width, viewRect.height};
  gui.BeginGroup(position, scroll - Vector2{viewRect.x, viewRect.y});
  return scroll;
}

void GUI::EndScrollView() {
  if (Pass()) GuiSystem::Get().EndGroup();
}

void GUI::BeginGroup(const Rect& rect) {
  if (GuiSystem* gui = Pass()) gui->BeginGroup(rect);
}

void GUI::EndGroup() {
  if (GuiSystem* gui = Pass()) gui->EndGroup();
}

Rect GUI::Window(int id, const Rect& rect, const std::function<void(int)>& content, const std::string& title) {
  GuiSystem* gui = Pass();
  if (!gui) return rect;
  const GUIStyle& style = gui->skin.window;
  gui->DrawStyle(rect, "", style);
  // The title is written in the strip that the style's top padding keeps free, moved down by 2
  // pixels.
  gui->DrawText({rect.x, rect.y + 2, rect.width, static_cast<float>(style.padding.top)}, title, style,
                style.normal.textColor);
  gui->BeginGroup(rect);
  if (content) content(id);
  gui->EndGroup();
  return rect;
}

}  // namespace Engine
