/*
 * Registers the curve asset type and converts between an asset and its bare curve. Both directions
 * pass the same shared curve object, so a change made through one holder shows in the others.
 */
#include "framework/helpers/AnimationCurveAsset.h"

namespace TAVRO {

const Engine::TypeInfo& AnimationCurveAsset::StaticType() {
  // Built on the first call; later calls return the same object.
  static const Engine::TypeInfo& t =
      Engine::TypeBuilder<AnimationCurveAsset>("AnimationCurveAsset", "TAVRO.AnimationCurveAsset").Done();
  return t;
}

std::shared_ptr<Engine::AnimationCurve> AnimationCurveAsset::NewLinear() {
  return std::make_shared<Engine::AnimationCurve>(Engine::AnimationCurve::Linear(0, 0, 1, 1));
}

std::shared_ptr<Engine::AnimationCurve> AnimationCurveAsset::ToCurve(const AnimationCurveAsset* asset) {
  return asset ? asset->curve : NewLinear();
}

std::shared_ptr<AnimationCurveAsset> AnimationCurveAsset::FromCurve(std::shared_ptr<Engine::AnimationCurve> curve) {
  auto asset = Engine::ScriptableObject::CreateInstance<AnimationCurveAsset>();
  asset->curve = std::move(curve);
  return asset;
}

}  // namespace TAVRO
