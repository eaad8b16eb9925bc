#pragma once
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/render/ShaderRegistry.h"

namespace Engine {

// A registered shader as an asset scripts and materials hold. Its text lives in
// the ShaderRegistry; this names it.
class Shader final : public Asset {
  ARBO_TYPE(Shader, Asset)
 public:
  // The shader registered under name (one object per name and run), or none with
  // one warning per name and run.
  static std::shared_ptr<Shader> Find(const std::string& name);

  // The registered text; the error shader's once the name is no longer registered.
  const ShaderSource& source() const;
  bool isSupported() const { return ShaderRegistry::Find(mName) != nullptr; }
  int renderQueue() const { return source().renderQueue; }
};

}  // namespace Engine
