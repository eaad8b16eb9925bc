#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Shader.h"

namespace Engine {

// A shader by name and the values it draws with: main texture ("_MainTex"),
// colour ("_Color"), named floats, vectors and textures (uniforms of those
// names), keywords (the shader's variant) and the render queue. As an asset file:
// {"type": "Material", "fields": {"shader": "Sprites/Default", "mainTexture":
// {"asset": ...}, "color": [...], "floats": {...}, "vectors": {...},
// "textures": {...}, "shaderKeywords": [...], "renderQueue": 3000}}.
class Material final : public ScriptableObject {
  ARBO_TYPE(Material, ScriptableObject)
 public:
  Material() = default;
  explicit Material(const std::string& shaderName) : mShaderName(shaderName) {}
  // A new material with the source's shader and values, named "<name> (Instance)".
  static std::shared_ptr<Material> InstanceOf(const Material& source);

  std::shared_ptr<Texture> mainTexture;
  Color color;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, Vector4, std::less<>> vectors;
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures;
  std::vector<std::string> shaderKeywords;
  int renderQueue = -1;  // below 0: the shader's
  // Not in files: masks set these on the materials they make.
  StencilState stencil;
  uint8_t colorMask = kColorWriteAll;

  static constexpr auto SerialisedFields() {
    using M = Material;
    return std::tuple{FieldDef{"shader", &M::mShaderName},   FieldDef{"mainTexture", &M::mainTexture},
                      FieldDef{"color", &M::color},          FieldDef{"floats", &M::floats},
                      FieldDef{"vectors", &M::vectors},      FieldDef{"textures", &M::textures},
                      FieldDef{"shaderKeywords", &M::shaderKeywords}, FieldDef{"renderQueue", &M::renderQueue}};
  }

  const std::string& shaderName() const { return mShaderName; }
  void SetShaderName(const std::string& name) { mShaderName = name; }
  // The registered shader of that name; none for an unknown name (warned once).
  std::shared_ptr<Shader> shader() const { return Shader::Find(mShaderName); }
  void SetShader(const std::shared_ptr<Shader>& shader) { mShaderName = shader ? shader->GetName() : ""; }
  // What draws: the registered shader, or the error shader (an unknown name is warned once).
  const ShaderSource& source() const;
  // renderQueue, or the shader's.
  int queue() const { return renderQueue >= 0 ? renderQueue : source().renderQueue; }
  // The shader's blend and depth with this material's stencil and colour mask.
  RenderState renderState() const;

  void SetFloat(const std::string& name, float value) { floats[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetVector(const std::string& name, const Vector4& value);
  Vector4 GetVector(const std::string& name) const;
  void SetColor(const std::string& name, const Color& value);
  Color GetColor(const std::string& name) const;
  void SetTexture(const std::string& name, const std::shared_ptr<Texture>& texture);
  std::shared_ptr<Texture> GetTexture(const std::string& name) const;
  // A value of that name was set (or is the colour or main texture).
  bool HasProperty(const std::string& name) const;

  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const;

 private:
  std::string mShaderName = "Sprites/Default";
};

}  // namespace Engine
