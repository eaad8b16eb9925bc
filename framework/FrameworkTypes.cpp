#include "framework/FrameworkTypes.h"

#include "framework/HttpManager.h"
#include "framework/QVApplication.h"
#include "framework/SettingAsset.h"

void RegisterFrameworkTypes() {
  QVApplication::StaticType();
  SettingAsset::StaticType();
  TAVRO::HttpManager::StaticType();
}
