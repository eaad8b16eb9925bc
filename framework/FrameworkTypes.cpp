#include "framework/FrameworkTypes.h"

#include "framework/net/HttpManager.h"
#include "framework/core/QVApplication.h"
#include "framework/core/SettingAsset.h"

void RegisterFrameworkTypes() {
  QVApplication::StaticType();
  SettingAsset::StaticType();
  TAVRO::HttpManager::StaticType();
}
