/*
 * Registers renderers in the live list that camera passes walk, and manages their materials.
 * Shared and own materials live in the same slots: asking for an own one replaces the slot's
 * material with a copy and notes it in mOwn, so later calls return that copy. KeyFor gathers what
 * a part is sorted by.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/render/LiveComponents.h"
#include "engine/render/SortingLayer.h"

namespace Engine {

Renderer::Renderer() { live().Add(this); }

Renderer::~Renderer() { live().Remove(this); }

LiveComponents& Renderer::live() {
  static auto* renderers = new LiveComponents;  // outlives every renderer, even at exit
  return *renderers;
}

const TypeInfo& Renderer::StaticType() {
  static const TypeInfo& t = TypeBuilder<Renderer>("Renderer").Done();
  return t;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::SetSharedMaterial(const std::shared_ptr<Material>& material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(material);
  else
    sharedMaterials.front() = material;
}

bool Renderer::IsOwn(const std::shared_ptr<Material>& material) const {
  // An expired entry locks to null and would equal a null material, so callers test for null
  // first.
  return std::any_of(mOwn.begin(), mOwn.end(), [&](const std::weak_ptr<Material>& own) { return own.lock() == material; });
}

std::shared_ptr<Material> Renderer::OwnCopy(size_t slot) {
  // A reference, so the copy made below lands in the slot itself. The slot must be below
  // sharedMaterials.size().
  std::shared_ptr<Material>& m = sharedMaterials[slot];
  if (!m || IsOwn(m)) return m;
  m = Material::InstanceOf(*m);
  mOwn.push_back(m);
  return m;
}

std::shared_ptr<Material> Renderer::material() { return sharedMaterials.empty() ? nullptr : OwnCopy(0); }

void Renderer::SetMaterial(const std::shared_ptr<Material>& material) {
  SetSharedMaterial(material);
  // Noted as own so that material() hands back this very object and not a copy of it.
  if (material) mOwn.push_back(material);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
  for (size_t i = 0; i < sharedMaterials.size(); ++i) OwnCopy(i);
  return sharedMaterials;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
  sharedMaterials = std::move(materials);
  for (auto& m : sharedMaterials)
    if (m) mOwn.push_back(m);
}

SortKey Renderer::KeyFor(const Material& material, const CameraView& view, const Vector3& center) const {
  SortKey key;
  key.queue = material.queue();
  key.layer = SortingLayer::ValueOf(sortingLayerName);
  key.order = sortingOrder;
  key.distance = view.DistanceOf(center);
  return key;
}

}  // namespace Engine
