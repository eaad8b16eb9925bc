/*
 * Builds the starting skin in code, with a one-pixel texture for each background, so it needs no
 * image files. Styles hold their textures by shared pointer, so copies of a style share them.
 */
#include "engine/ui/imgui/GuiStyle.h"

#include "engine/assets/Texture2D.h"

namespace Engine {

std::shared_ptr<Texture> GuiColorTexture(const Color& color) {
  auto texture = std::make_shared<Texture2D>(1, 1);
  texture->SetPixel(0, 0, color);
  texture->Apply();
  return texture;
}

GUISkin GUISkin::Default() {
  GUISkin s;
  s.box.normal = {GuiColorTexture({0.1f, 0.1f, 0.1f, 0.75f}), {0.9f, 0.9f, 0.9f, 1}};
  s.box.padding = {4, 4, 4, 4};
  s.box.alignment = TextAnchor::UpperCenter;

  s.label.padding = {2, 2, 2, 2};
  s.label.wordWrap = true;

  s.button.normal = {GuiColorTexture({0.25f, 0.25f, 0.25f, 0.9f}), {0.9f, 0.9f, 0.9f, 1}};
  // The pressed look, which GUI::SelectionGrid also gives its selected cell.
  s.button.active = {GuiColorTexture({0.45f, 0.45f, 0.45f, 0.95f}), {1, 1, 1, 1}};
  s.button.padding = {4, 4, 4, 4};
  s.button.alignment = TextAnchor::MiddleCenter;

  s.textField.normal = {GuiColorTexture({0.05f, 0.05f, 0.05f, 0.9f}), {0.95f, 0.95f, 0.95f, 1}};
  s.textField.padding = {3, 3, 3, 3};
  s.textField.alignment = TextAnchor::MiddleLeft;

  // Copied once the text field is complete; later changes to one do not reach the other.
  s.textArea = s.textField;
  s.textArea.alignment = TextAnchor::UpperLeft;
  s.textArea.wordWrap = true;

  s.window.normal = {GuiColorTexture({0.18f, 0.18f, 0.18f, 0.92f}), {0.9f, 0.9f, 0.9f, 1}};
  // In the order left, right, top, bottom: the 20 on top is the height of the title strip in
  // GUI::Window.
  s.window.padding = {6, 6, 20, 6};
  s.window.alignment = TextAnchor::UpperCenter;
  return s;
}

}  // namespace Engine
