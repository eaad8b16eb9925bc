#include "engine/render/Shader.h"

#include <map>

#include "engine/core/PerRun.h"

namespace Engine {

namespace {
// Weak, so a shader nobody holds goes; the same name answers the same object while held.
PerRun<std::map<std::string, std::weak_ptr<Shader>, std::less<>>> gShaders;
}  // namespace

const TypeInfo& Shader::StaticType() {
  static const TypeInfo& t = TypeBuilder<Shader>("Shader").Done();
  return t;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
  if (!ShaderRegistry::Find(name)) {
    ShaderRegistry::WarnUnknown(name);
    return nullptr;
  }
  if (auto held = gShaders[name].lock()) return held;
  auto made = std::make_shared<Shader>();
  made->SetName(name);
  gShaders[name] = made;
  return made;
}

const ShaderSource& Shader::source() const {
  const ShaderSource* s = ShaderRegistry::Find(mName);
  return s ? *s : ShaderRegistry::Error();
}

}  // namespace Engine
