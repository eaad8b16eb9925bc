#include "framework/FrameworkTypes.h"

#include "framework/net/HttpManager.h"
#include "framework/core/QVApplication.h"
#include "framework/core/SettingAsset.h"
#include "framework/helpers/AnimationCurveAsset.h"
#include "framework/sound/QVSound2D.h"

void RegisterFrameworkTypes() {
  QVApplication::StaticType();
  SettingAsset::StaticType();
  QVSound2D::StaticType();
  TAVRO::HttpManager::StaticType();
  TAVRO::AnimationCurveAsset::StaticType();
}
