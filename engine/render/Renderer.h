#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/CameraView.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"

namespace Engine {

class LiveComponents;

// Base of what cameras draw from the scene: its materials (one a part), sorting
// layer and order. A camera asks each enabled renderer on an active object whose
// layer its culling mask holds for its items.
class Renderer : public Component {
  ARBO_TYPE(Renderer, Component)
 public:
  Renderer();
  ~Renderer() override;
  // Every renderer made and not yet destroyed, whether drawn or not.
  static LiveComponents& live();
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"sharedMaterials", &Renderer::sharedMaterials},
                      FieldDef{"sortingLayerName", &Renderer::sortingLayerName},
                      FieldDef{"sortingOrder", &Renderer::sortingOrder}};
  }

  // The first material as shared with others; setting it replaces the first.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(const std::shared_ptr<Material>& material);
  // This renderer's own copy of its first material, made on the first call (the
  // shared one is left as it is); setting it makes that material its own.
  std::shared_ptr<Material> material();
  void SetMaterial(const std::shared_ptr<Material>& material);
  // Own copies of every material, made as material() makes the first.
  std::vector<std::shared_ptr<Material>> materials();
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

  // In world space.
  virtual Bounds bounds() const = 0;
  // Adds what this renderer draws in the pass.
  virtual void Collect(const CameraView& view, DrawList& list) = 0;

 protected:
  // The sort key of a part drawn with the material, centred at the world point.
  SortKey KeyFor(const Material& material, const CameraView& view, const Vector3& center) const;

 private:
  std::shared_ptr<Material> OwnCopy(size_t slot);
  bool IsOwn(const std::shared_ptr<Material>& material) const;
  std::vector<std::weak_ptr<Material>> mOwn;  // materials this renderer made or was given as its own
};

}  // namespace Engine
