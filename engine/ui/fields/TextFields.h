#pragma once
// A text component's text and font through its registered fields ("text", "font"),
// for callers that hold any component that shows a text: the first component of an
// object whose type has a "text" field is its text. A graphic is marked for a
// rebuild after a change. Main thread.
#include <memory>
#include <string>

namespace Engine {

class Component;
class Font;
class GameObject;

class TextFields {
 public:
  // The object's first component with a "text" field; none without one.
  static Component* Find(GameObject* object);
  static bool HasText(const Component* component);
  // "" when the component has no text field.
  static std::string Text(const Component* component);
  // False when the component has no text field.
  static bool SetText(Component* component, const std::string& text);
  // False when the component has no font field.
  static bool SetFont(Component* component, const std::shared_ptr<Font>& font);
};

}  // namespace Engine
