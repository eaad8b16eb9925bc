#include "engine/types/EngineTypes.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"
#include "engine/ui/text/Font.h"

namespace Engine {

void RegisterEngineTypes() {
  Transform::StaticType();
  MonoBehaviour::StaticType();
  Camera::StaticType();
  RectTransform::StaticType();
  SkeletonGraphic::StaticType();
  SkeletonDataAsset::StaticType();
  Font::StaticType();
  Font::RegisterFileKinds();
  RegisterUiTypes();
}

}  // namespace Engine
