#include "content/ContentTypes.h"

#include "content/AssetBundleManager.h"
#include "content/AssetBundleSubGameManager.h"
#include "content/BackgroundResManager.h"
#include "content/CoroutineExecutor.h"
#include "content/ExtendResManager.h"
#include "content/GameDownloaderManager.h"
#include "content/PackageDownloader.h"
#include "content/WebRequestDownloadTest.h"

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
