/*
 * Gives the default behaviour of a material chooser: GetMaterial answers null, so SetTexture does
 * nothing until a subclass overrides GetMaterial, which is called virtually.
 */
#include "framework/dynamic/SetTextureScript.h"

const Engine::TypeInfo& SetTextureScript::StaticType() {
  static const auto& t = Engine::TypeBuilder<SetTextureScript>("SetTextureScript").Done();
  return t;
}

std::shared_ptr<Engine::Material> SetTextureScript::GetMaterial(int) { return nullptr; }

void SetTextureScript::SetTexture(const std::shared_ptr<Engine::Texture>& texture, int index) {
  if (auto material = GetMaterial(index)) material->SetTexture("_MainTex", texture);
}
