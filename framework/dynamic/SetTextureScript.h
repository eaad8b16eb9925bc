#pragma once
// A component that tells the run-time texture component which material shows its
// picture: subclasses answer GetMaterial; the base class has none.
#include <memory>

#include "engine/assets/Texture.h"
#include "engine/core/Component.h"
#include "engine/render/Material.h"

class SetTextureScript : public Engine::Component {
  ARBO_TYPE(SetTextureScript, Engine::Component)
 public:
  virtual std::shared_ptr<Engine::Material> GetMaterial(int index);
  // Sets "_MainTex" of GetMaterial(index).
  virtual void SetTexture(const std::shared_ptr<Engine::Texture>& texture, int index);
};
