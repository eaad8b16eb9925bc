#pragma once
#include <memory>

#include "engine/assets/TextAsset.h"
#include "engine/core/Asset.h"
#include "engine/skeleton/SkeletonData.h"

namespace Engine {

// Names a skeleton's JSON for graphics to share. A ".asset" file in the
// resources makes one: {"type": "SkeletonDataAsset", "fields": {"skeletonJSON": {"asset": "<path>"}}}.
class SkeletonDataAsset final : public ScriptableObject {
  ARBO_TYPE(SkeletonDataAsset, ScriptableObject)
 public:
  std::shared_ptr<TextAsset> skeletonJSON;
  static constexpr auto SerialisedFields() {
    return std::tuple{FieldDef{"skeletonJSON", &SkeletonDataAsset::skeletonJSON}};
  }

  // Parsed once per text; none (logged) without a text or for malformed data.
  std::shared_ptr<const SkeletonData> GetSkeletonData();

 private:
  std::shared_ptr<const SkeletonData> mData;
  std::shared_ptr<TextAsset> mParsedFrom;  // held, so a new text never shares its address
  bool mParsed = false;
};

}  // namespace Engine
