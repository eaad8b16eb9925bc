#include "engine/skeleton/SkeletonDataAsset.h"

#include "engine/core/Log.h"

namespace Engine {

const TypeInfo& SkeletonDataAsset::StaticType() {
  static const TypeInfo& t = TypeBuilder<SkeletonDataAsset>("SkeletonDataAsset").Done();
  return t;
}

std::shared_ptr<const SkeletonData> SkeletonDataAsset::GetSkeletonData() {
  // A failure is logged once per text, not on every frame that asks.
  if (mParsed && mParsedFrom == skeletonJSON) return mData;
  mParsed = true;
  mParsedFrom = skeletonJSON;
  mData.reset();
  if (!skeletonJSON) {
    Log::Error("SkeletonDataAsset \"" + GetName() + "\": no skeletonJSON");
    return nullptr;
  }
  mData = SkeletonData::Parse(skeletonJSON->text(), skeletonJSON->GetName());
  return mData;
}

}  // namespace Engine
