/*
 * Keeps a material's values by property name and looks its shader up by name at each use. The
 * names _Color and _MainTex are routed to the color and mainTexture members, so the setters do not
 * put them in the vectors and textures maps. The getters answer zero or null for an unset name and
 * add no entry for it. No lookup result is kept here, so a changed shader name takes effect on the
 * next call.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/core/MathFields.h"

namespace Engine {

namespace {
constexpr const char* kColor = "_Color";
constexpr const char* kMainTex = "_MainTex";
}  // namespace

const TypeInfo& Material::StaticType() {
  static const TypeInfo& t = TypeBuilder<Material>("Material").Done();
  return t;
}

// Maps and keywords are copied, so a value set on the instance leaves the source alone, while the
// textures themselves are shared. A member added to the class must be added here too, or instances
// lose it.
std::shared_ptr<Material> Material::InstanceOf(const Material& source) {
  auto made = std::make_shared<Material>(source.mShaderName);
  made->SetName(source.GetName() + " (Instance)");
  made->mainTexture = source.mainTexture;
  made->color = source.color;
  made->floats = source.floats;
  made->vectors = source.vectors;
  made->textures = source.textures;
  made->shaderKeywords = source.shaderKeywords;
  made->renderQueue = source.renderQueue;
  made->stencil = source.stencil;
  made->colorMask = source.colorMask;
  return made;
}

const ShaderSource& Material::source() const {
  if (const ShaderSource* s = ShaderRegistry::Find(mShaderName)) return *s;
  ShaderRegistry::WarnUnknown(mShaderName);
  return ShaderRegistry::Error();
}

RenderState Material::renderState() const {
  // A copy, so this material's stencil and mask do not leak into the registered shader's state.
  RenderState state = source().state;
  state.stencil = stencil;
  state.colorMask = colorMask;
  return state;
}

float Material::GetFloat(const std::string& name) const {
  auto it = floats.find(name);
  return it == floats.end() ? 0.0f : it->second;
}

void Material::SetVector(const std::string& name, const Vector4& value) {
  if (name == kColor)
    color = {value.x, value.y, value.z, value.w};
  else
    vectors[name] = value;
}

Vector4 Material::GetVector(const std::string& name) const {
  if (name == kColor) return {color.r, color.g, color.b, color.a};
  auto it = vectors.find(name);
  return it == vectors.end() ? Vector4(0, 0, 0, 0) : it->second;
}

// Goes through SetVector so that _Color reaches the color member.
void Material::SetColor(const std::string& name, const Color& value) { SetVector(name, {value.r, value.g, value.b, value.a}); }

Color Material::GetColor(const std::string& name) const {
  const Vector4 v = GetVector(name);
  return {v.x, v.y, v.z, v.w};
}

void Material::SetTexture(const std::string& name, const std::shared_ptr<Texture>& texture) {
  if (name == kMainTex)
    mainTexture = texture;
  else
    textures[name] = texture;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
  if (name == kMainTex) return mainTexture;
  auto it = textures.find(name);
  return it == textures.end() ? nullptr : it->second;
}

bool Material::HasProperty(const std::string& name) const {
  return name == kColor || name == kMainTex || floats.count(name) || vectors.count(name) || textures.count(name);
}

void Material::EnableKeyword(const std::string& keyword) {
  if (!IsKeywordEnabled(keyword)) shaderKeywords.push_back(keyword);
}

void Material::DisableKeyword(const std::string& keyword) {
  // Removes every copy: the list is public and read from files, so it can hold duplicates that
  // EnableKeyword would not add.
  shaderKeywords.erase(std::remove(shaderKeywords.begin(), shaderKeywords.end(), keyword), shaderKeywords.end());
}

bool Material::IsKeywordEnabled(const std::string& keyword) const {
  return std::find(shaderKeywords.begin(), shaderKeywords.end(), keyword) != shaderKeywords.end();
}

}  // namespace Engine
