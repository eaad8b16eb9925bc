/*
 * Calls StaticType() on each content component class and drops the result, because the call is
 * made for its effect of registering the type. A new component class needs its include and its own
 * line here to be registered with the rest.
 */
#include "content/ContentTypes.h"

#include "content/packages/AssetBundleManager.h"
#include "content/packages/AssetBundleSubGameManager.h"
#include "content/hotfix/BackgroundResManager.h"
#include "content/packages/CoroutineExecutor.h"
#include "content/downloads/ExtendResManager.h"
#include "content/downloads/GameDownloaderManager.h"
#include "content/downloads/PackageDownloader.h"
#include "content/downloads/WebRequestDownloadTest.h"

void RegisterContentTypes() {
  AssetBundleManager::StaticType();
  CoroutineExecutor::StaticType();
  AssetBundleSubGameManager::StaticType();
  GameDownloader::StaticType();
  GameDownloaderManager::StaticType();
  AssetBundleBrowser::AssetBundlePacker::PackageDownloader::StaticType();
  AssetBundleBrowser::AssetBundlePacker::ExtendResManager::StaticType();
  TAVRO::BackgroundResManager::StaticType();
  WebRequestDownloadTest::StaticType();
}
