#pragma once
// A data asset holding one animation curve, so several objects share a curve by
// referring to the asset. As an asset file: {"type": "TAVRO.AnimationCurveAsset",
// "fields": {"curve": {"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]}}}.
#include <memory>
#include <string>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Asset.h"

namespace TAVRO {

class AnimationCurveAsset final : public Engine::ScriptableObject {
  ARBO_TYPE(AnimationCurveAsset, Engine::ScriptableObject)
 public:
  // A new asset holds a straight line from (0, 0) to (1, 1).
  std::shared_ptr<Engine::AnimationCurve> curve = NewLinear();
  static constexpr auto SerialisedFields() {
    return std::tuple{Engine::FieldDef{"curve", &AnimationCurveAsset::curve}};
  }

  // The asset's own curve (shared); an absent asset gives a new straight line each time.
  static std::shared_ptr<Engine::AnimationCurve> ToCurve(const AnimationCurveAsset* asset);
  // A new asset whose curve is that very curve.
  static std::shared_ptr<AnimationCurveAsset> FromCurve(std::shared_ptr<Engine::AnimationCurve> curve);
  std::string ToString() const { return GetName(); }

 private:
  static std::shared_ptr<Engine::AnimationCurve> NewLinear();
};

// Marks a field for the content tools' curve drawing; it holds nothing.
struct AnimationCurveAttribute {};

}  // namespace TAVRO
