/*
 * Binds materials, their shader and their named values. Construction picks its path by the runtime
 * type of the argument, and later reads and writes use a property name.
 */
#include "engine/render/Material.h"

#include <memory>
#include <stdexcept>

#include "engine/lua/ClassBinder.h"
#include "engine/lua/exports/EngineExports.h"

namespace Engine::Lua {

// CS.Engine.Material(shader) or CS.Engine.Material(material) (a copy). Values go
// through the Set/Get calls; the name-keyed tables of the asset file stay in C++.
void BindMaterialLua(LuaEnv& env) {
  // SetInt and GetInt share the float storage. GetInt drops the fraction, so 2.9 reads as 2 and
  // -2.9 as -2; SetInt is exact up to 16777216, and 16777217 arrives as 16777216. renderQueue
  // reads through queue() but writes the member of that name.
  ClassBinder<Material>(env, "Engine.Material")
      .Constructor([](const Object* from) {
        // The new material is built from the shader's name, not from the shader object itself.
        if (const auto* shader = dynamic_cast<const Shader*>(from)) return std::make_shared<Material>(shader->GetName());
        if (const auto* source = dynamic_cast<const Material*>(from)) return Material::InstanceOf(*source);
        // A nil argument fails both casts and ends here too.
        throw std::invalid_argument("a Shader or Material expected");
      })
      .Without("floats")
      .Without("vectors")
      .Without("textures")
      .Property("shader", &Material::shader, &Material::SetShader)
      .Property("renderQueue", &Material::queue, [](Material& m, int queue) { m.renderQueue = queue; })
      .Method("SetFloat", &Material::SetFloat)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetInt", [](Material& m, const std::string& name, int value) { m.SetFloat(name, static_cast<float>(value)); })
      .Method("GetInt", [](const Material& m, const std::string& name) { return static_cast<int>(m.GetFloat(name)); })
      .Method("SetVector", &Material::SetVector)
      .Method("GetVector", &Material::GetVector)
      .Method("SetColor", &Material::SetColor)
      .Method("GetColor", &Material::GetColor)
      .Method("SetTexture", &Material::SetTexture)
      .Method("GetTexture", &Material::GetTexture)
      .Method("HasProperty", &Material::HasProperty)
      .Method("EnableKeyword", &Material::EnableKeyword)
      .Method("DisableKeyword", &Material::DisableKeyword)
      .Method("IsKeywordEnabled", &Material::IsKeywordEnabled);
}

}  // namespace Engine::Lua
