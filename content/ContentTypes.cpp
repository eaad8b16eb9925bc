#include "content/ContentTypes.h"

#include "content/AssetBundleManager.h"
#include "content/AssetBundleSubGameManager.h"
#include "content/BackgroundResManager.h"
#include "content/CoroutineExecutor.h"

void RegisterContentTypes() {
  AssetBundleManager::StaticType();
  CoroutineExecutor::StaticType();
  AssetBundleSubGameManager::StaticType();
  TAVRO::BackgroundResManager::StaticType();
}
