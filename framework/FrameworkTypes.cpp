/*
 * Calls StaticType on each framework class for its effect alone; the type info it returns is
 * dropped. A type built in a function-local static, as CoroutineRunner's is, does not exist until
 * its first call, so a class that is named only in data needs such a call before that data is
 * read.
 */
#include "framework/FrameworkTypes.h"

#include "framework/net/HttpManager.h"
#include "framework/core/QVApplication.h"
#include "framework/core/SettingAsset.h"
#include "framework/debug/ConsoleLogWindow.h"
#include "framework/debug/Daddy.h"
#include "framework/splash/StaticSplash.h"
#include "framework/dynamic/DynamicAsset.h"
#include "framework/dynamic/DynamicAssetData.h"
#include "framework/dynamic/DynamicAssetManager.h"
#include "framework/dynamic/SetTextureScript.h"
#include "framework/helpers/AnimationCurveAsset.h"
#include "framework/sound/QVSound2D.h"

void RegisterFrameworkTypes() {
  QVApplication::StaticType();
  SettingAsset::StaticType();
  QVSound2D::StaticType();
  TAVRO::HttpManager::StaticType();
  ArboToolBag::WhoIsYourDaddy::Daddy::StaticType();
  ConsoleLogWindow::StaticType();
  TAVRO::StaticSplash::StaticType();
  DynamicAssetManager::StaticType();
  DynamicAssetData::StaticType();
  DynamicAsset::StaticType();
  SetTextureScript::StaticType();
  TAVRO::AnimationCurveAsset::StaticType();
}
