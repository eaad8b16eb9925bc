/*
 * Reads and writes a component's text and font by looking up its registered fields by name, so it
 * needs no knowledge of the concrete class. Values cross as JSON: a getter writes the field out to
 * JSON, a setter reads it back in through a small context. Each setter then marks the component
 * for a rebuild if it is a graphic.
 */
#include "engine/ui/fields/TextFields.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/text/Font.h"

namespace Engine {

namespace {

// Hands the one object it was made with to an asset field; resolves nothing else.
class GivenValue final : public FieldContext {
 public:
  explicit GivenValue(std::shared_ptr<Object> asset = nullptr) : mAsset(std::move(asset)) {}
  Object* ResolveObject(const nlohmann::json&, const TypeInfo&) override { return nullptr; }
  // Gives the asset only if its type is the expected one or derives from it, else null.
  std::shared_ptr<Object> ResolveAsset(const nlohmann::json&, const TypeInfo& expected) override {
    return mAsset && mAsset->GetType().IsA(expected) ? mAsset : nullptr;
  }
  void FieldError(const std::string&) override {}

 private:
  std::shared_ptr<Object> mAsset;
};

// A component that is not a Graphic is left as it is.
void Changed(Component* component) {
  if (auto* graphic = dynamic_cast<Graphic*>(component)) {
    graphic->SetVerticesDirty();
    graphic->SetLayoutDirty();
  }
}

}  // namespace

Component* TextFields::Find(GameObject* object) {
  if (!object) return nullptr;
  for (Component* c : object->GetComponents<Component>())
    if (HasText(c)) return c;
  return nullptr;
}

bool TextFields::HasText(const Component* component) {
  return component && component->GetType().FindField("text") != nullptr;
}

std::string TextFields::Text(const Component* component) {
  const FieldInfo* f = component ? component->GetType().FindField("text") : nullptr;
  if (!f) return "";
  // The field is exported to JSON first; a value that is not a string reads as "".
  const nlohmann::json value = f->write(*component);
  return value.is_string() ? value.get<std::string>() : "";
}

bool TextFields::SetText(Component* component, const std::string& text) {
  const FieldInfo* f = component ? component->GetType().FindField("text") : nullptr;
  if (!f) return false;
  GivenValue context;
  f->read(*component, nlohmann::json(text), context);
  Changed(component);
  return true;
}

bool TextFields::SetFont(Component* component, const std::shared_ptr<Font>& font) {
  const FieldInfo* f = component ? component->GetType().FindField("font") : nullptr;
  if (!f) return false;
  GivenValue context(font);
  // The JSON carries just the name, or null for no font; the font object itself comes from the
  // context.
  f->read(*component, font ? nlohmann::json(font->GetName()) : nlohmann::json(), context);
  Changed(component);
  return true;
}

}  // namespace Engine
