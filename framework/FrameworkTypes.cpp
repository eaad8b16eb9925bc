#include "framework/FrameworkTypes.h"

#include "framework/net/HttpManager.h"
#include "framework/core/QVApplication.h"
#include "framework/core/SettingAsset.h"
#include "framework/debug/ConsoleLogWindow.h"
#include "framework/debug/Daddy.h"
#include "framework/splash/StaticSplash.h"
#include "framework/sound/QVSound2D.h"

void RegisterFrameworkTypes() {
  QVApplication::StaticType();
  SettingAsset::StaticType();
  QVSound2D::StaticType();
  TAVRO::HttpManager::StaticType();
  ArboToolBag::WhoIsYourDaddy::Daddy::StaticType();
  ConsoleLogWindow::StaticType();
  TAVRO::StaticSplash::StaticType();
}
