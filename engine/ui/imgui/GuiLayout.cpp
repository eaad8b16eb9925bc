/*
 * Keeps a stack of groups, each with a cursor that moves on as rectangles are handed out. Controls
 * measure themselves, ask GetRect for a place in the top group, and pass it to the matching GUI
 * call. Flows and scroll views push a group and, at their end, pop it and claim their size from
 * the group below. Each begin needs its end in reverse order, since an end works on the top of the
 * stack.
 */
#include "engine/ui/imgui/GuiLayout.h"

#include <algorithm>
#include <limits>

#include "engine/core/Screen.h"
#include "engine/ui/imgui/Gui.h"
#include "engine/ui/imgui/GuiSystem.h"

namespace Engine {

namespace {

GuiSystem* Pass() {
  GuiSystem& gui = GuiSystem::Get();
  return gui.currentEvent() ? &gui : nullptr;
}

// The group controls go into; the screen when none was begun.
GuiLayoutGroup& Current(GuiSystem& gui) {
  auto& stack = gui.layoutStack();
  // The screen group is made at first use and then stays at the bottom of the stack.
  if (stack.empty()) {
    GuiLayoutGroup screen;
    screen.rect = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    stack.push_back(screen);
  }
  return stack.back();
}

void BeginFlow(bool horizontal) {
  GuiSystem* gui = Pass();
  if (!gui) return;
  GuiLayoutGroup& parent = Current(*gui);
  GuiLayoutGroup g;
  g.rect = {parent.cursor.x, parent.cursor.y, parent.horizontal ? 0 : parent.rect.xMax() - parent.cursor.x, 0};
  g.cursor = {g.rect.x, g.rect.y};
  g.horizontal = horizontal;
  gui->layoutStack().push_back(g);
}

void EndFlow() {
  GuiSystem* gui = Pass();
  // BeginFlow makes sure of a parent before it pushes, so a stack of one holds no flow to end.
  if (!gui || gui->layoutStack().size() < 2) return;
  GuiLayoutGroup g = gui->layoutStack().back();
  gui->layoutStack().pop_back();
  // The cursor has passed one gap too many, which comes off here: widths 50 and 30 move it 50 + 4
  // + 30 + 4 = 88, so the group is 84 wide. An empty group gives -4, raised to 0 below.
  const float w = g.horizontal ? g.cursor.x - g.rect.x - GUILayout::kSpacing : g.rect.width;
  const float h = g.horizontal ? g.extent : g.cursor.y - g.rect.y - GUILayout::kSpacing;
  // Must come after the pop, so that the space is taken from the parent.
  GUILayout::GetRect(std::max(w, 0.0f), std::max(h, 0.0f));
}

}  // namespace

Rect GUILayout::GetRect(float width, float height) {
  GuiSystem* gui = Pass();
  if (!gui) return {};
  GuiLayoutGroup& g = Current(*gui);
  Rect r;
  if (g.horizontal) {
    // Across a row there is no group width to fill, so a negative width becomes 0; callers measure
    // first.
    r = {g.cursor.x, g.cursor.y, std::max(width, 0.0f), height};
    g.cursor.x += r.width + kSpacing;
    g.extent = std::max(g.extent, height);
  } else {
    r = {g.rect.x, g.cursor.y, width < 0 ? g.rect.width : width, height};
    g.cursor.y += height + kSpacing;
    g.extent = std::max(g.extent, r.width);
  }
  return r;
}

void GUILayout::BeginArea(const Rect& rect) { BeginArea(rect, GUIStyle{}); }
void GUILayout::BeginArea(const Rect& rect, const GUIStyle& style) {
  GuiSystem* gui = Pass();
  if (!gui) return;
  gui->DrawStyle(rect, "", style);
  gui->BeginGroup(rect);
  GuiLayoutGroup g;
  const RectOffset& p = style.padding;
  // Coordinates inside the group start at 0, so the padding alone gives the origin. Padding of 6
  // left, 6 right, 20 top and 6 bottom in a 200 x 100 area leaves {6, 20, 188, 74}.
  g.rect = {static_cast<float>(p.left), static_cast<float>(p.top), rect.width - static_cast<float>(p.horizontal()),
            rect.height - static_cast<float>(p.vertical())};
  g.cursor = {g.rect.x, g.rect.y};
  g.isArea = true;
  gui->layoutStack().push_back(g);
}

void GUILayout::EndArea() {
  GuiSystem* gui = Pass();
  if (!gui) return;
  auto& stack = gui->layoutStack();
  while (!stack.empty() && !stack.back().isArea) stack.pop_back();  // groups left open end with their area
  if (!stack.empty()) stack.pop_back();
  gui->EndGroup();
}

void GUILayout::BeginHorizontal() { BeginFlow(true); }
void GUILayout::EndHorizontal() { EndFlow(); }
void GUILayout::BeginVertical() { BeginFlow(false); }
void GUILayout::EndVertical() { EndFlow(); }

Vector2 GUILayout::BeginScrollView(Vector2 scroll) {
  GuiSystem* gui = Pass();
  if (!gui) return scroll;
  GuiLayoutGroup& parent = Current(*gui);
  const Rect view{parent.horizontal ? parent.cursor.x : parent.rect.x, parent.cursor.y,
                  parent.horizontal ? parent.rect.xMax() - parent.cursor.x : parent.rect.width,
                  parent.rect.yMax() - parent.cursor.y};
  // Both calls must stay in this order with no other id taken between them, as the content's size
  // is looked up and stored under this id.
  const int id = gui->NextControlId() + 1;  // GUI::BeginScrollView takes the next id
  const auto known = gui->controlState().find(id);
  // A view not seen before counts its content as just filling it, so its scroll is clamped to 0
  // until EndScrollView has stored a size.
  const Vector2 content = known != gui->controlState().end() ? known->second : Vector2{view.width, view.height};
  // The content is as wide as the view, which leaves no sideways scroll.
  scroll = GUI::BeginScrollView(view, scroll, {0, 0, view.width, content.y});
  GuiLayoutGroup inner;
  // The content's height is not known yet, so the group gets a practically endless one; a quarter
  // of the largest float leaves room for sums on it.
  inner.rect = {0, 0, view.width, std::numeric_limits<float>::max() / 4};
  inner.cursor = {0, 0};
  inner.scrollId = id;
  inner.scrollView = view;
  gui->layoutStack().push_back(inner);
  return scroll;
}

void GUILayout::EndScrollView() {
  GuiSystem* gui = Pass();
  if (!gui) return;
  auto& stack = gui->layoutStack();
  // Does nothing unless the scroll view is on top, so flows inside it must be ended first.
  if (stack.empty() || stack.back().scrollId == 0) return;
  const GuiLayoutGroup inner = stack.back();
  stack.pop_back();
  // Replaces the size that GUI::BeginScrollView stored with the measured one, less the last gap:
  // ten rows of 20 give 10 * 24 - 4 = 236.
  gui->controlState()[inner.scrollId] = {inner.rect.width, std::max(0.0f, inner.cursor.y - kSpacing)};
  GUI::EndScrollView();
  GetRect(inner.scrollView.width, inner.scrollView.height);
}

void GUILayout::Space(float pixels) {
  GuiSystem* gui = Pass();
  if (!gui) return;
  GuiLayoutGroup& g = Current(*gui);
  if (g.horizontal)
    g.cursor.x += pixels;
  else
    g.cursor.y += pixels;
}

void GUILayout::Label(const std::string& text) { Label(text, GUI::skin().label); }
void GUILayout::Label(const std::string& text, const GUIStyle& style) {
  GuiSystem* gui = Pass();
  if (!gui) return;
  GuiLayoutGroup& g = Current(*gui);
  // Wrapping needs a width to wrap at, which only a vertical group has; in a row the label takes
  // its measured width.
  const float width = g.horizontal ? -1 : g.rect.width;
  const Vector2 size = gui->CalcSize(text, style, style.wordWrap ? width : -1);
  GUI::Label(GetRect(g.horizontal ? size.x : -1, style.fixedHeight > 0 ? style.fixedHeight : size.y), text, style);
}

bool GUILayout::Button(const std::string& text, float width, float height) {
  GuiSystem* gui = Pass();
  if (!gui) return false;
  const GUIStyle& style = gui->skin.button;
  Vector2 size{width, height};
  if (width < 0 || height < 0) {
    const Vector2 measured = gui->CalcSize(text, style);
    // In a vertical group -1 goes on to GetRect, so the button fills the group's width instead of
    // fitting its text.
    if (width < 0) size.x = Current(*gui).horizontal ? measured.x : -1;
    if (height < 0) size.y = measured.y;
  }
  return GUI::Button(GetRect(size.x, size.y), text, style);
}

int GUILayout::SelectionGrid(int selected, const std::vector<std::string>& texts, int xCount, float minHeight) {
  GuiSystem* gui = Pass();
  if (!gui || texts.empty()) return selected;
  const int columns = std::max(1, xCount);
  const int rows = (static_cast<int>(texts.size()) + columns - 1) / columns;
  const float rowHeight = gui->CalcSize("Ag", gui->skin.button).y;
  // The 2 is the gap GUI::SelectionGrid leaves between rows and must match it. With rows of 20, 5
  // texts in 2 columns need 3 * 20 + 2 * 2 = 64; a minHeight of 100 wins and stretches each row to
  // 32.
  const float height = std::max(minHeight, rowHeight * static_cast<float>(rows) + 2.0f * static_cast<float>(rows - 1));
  return GUI::SelectionGrid(GetRect(-1, height), selected, texts, columns);
}

}  // namespace Engine
