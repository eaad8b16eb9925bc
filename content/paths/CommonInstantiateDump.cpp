// Common.InstantiateDump: template copies whose "@" texts are localised.
#include <nlohmann/json.hpp>

#include "content/paths/Common.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "framework/helpers/QVUtils.h"
#include "framework/texts/I18N.h"

namespace {

// A text is a plain value: nothing to resolve.
class PlainValues final : public Engine::FieldContext {
 public:
  Engine::Object* ResolveObject(const nlohmann::json&, const Engine::TypeInfo&) override { return nullptr; }
  std::shared_ptr<Engine::Object> ResolveAsset(const nlohmann::json&, const Engine::TypeInfo&) override {
    return nullptr;
  }
  void FieldError(const std::string&) override {}
};

// The UI's text component is found by its registered name and set through its
// "text" field, so this layer does not hang on how the UI draws.
void LocaliseTexts(Engine::GameObject& go, const Engine::TypeInfo& textType, const Engine::FieldInfo& textField) {
  if (!go.GetName().empty() && go.GetName()[0] == '@') {
    PlainValues plain;
    for (const auto& component : go.Components())
      if (!component->IsDestroyRequested() && component->GetType().IsA(textType))
        textField.read(*component, nlohmann::json(I18N::Get(go.GetName())), plain);
  }
  for (Engine::GameObject* child : go.Children()) LocaliseTexts(*child, textType, textField);
}

}  // namespace

Engine::GameObject* Common::InstantiateDump(const std::string& path, Engine::GameObject* parent) {
  Engine::GameObject* copy = QVUtils::InstantiatePrefab(path, parent);
  if (!copy) return nullptr;
  const Engine::TypeInfo* textType = Engine::TypeRegistry::Find("Text");
  const Engine::FieldInfo* textField = textType ? textType->FindField("text") : nullptr;
  if (textField) LocaliseTexts(*copy, *textType, *textField);
  return copy;
}
