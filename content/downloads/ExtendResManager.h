#pragma once
// A table of extra resource files (catalogue records) and the download of one
// of them to the place its record names, below one fixed folder.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/downloads/ExtendResInfo.h"
#include "content/downloads/WebRequestDownload.h"
#include "framework/core/MonoSingleton.h"

namespace AssetBundleBrowser::AssetBundlePacker {

class ExtendResManager : public MonoSingleton<ExtendResManager> {
  ARBO_TYPE(ExtendResManager, Engine::MonoBehaviour)
 public:
  // id -> record; empty at creation.
  std::map<std::string, std::shared_ptr<ExtendResInfo>> ExtendResInfoDic;

  // Every file lands below this folder: the writable data folder + "/ExtendRes".
  static std::string ROOT();

  // Routine: fetches the record's url + file name into ROOT/localPath. The local
  // path is taken relative to ROOT (a full path below ROOT loses that prefix) and
  // goes through the validating join; a url that is not http or https, an
  // unknown id or a refused path ends the routine at once (logged, except the id).
  // notify gets the progress callbacks on the main thread, all of them before
  // the routine ends.
  Engine::Routine DownloadOne(std::string id, WebRequestDownload::DownloadUpdateCallback notify);

  // Merging local and server records is not settled: no effect.
  void MergeInfo(const std::vector<std::shared_ptr<ExtendResInfo>>& localInfos,
                 const std::vector<std::shared_ptr<ExtendResInfo>>& webInfos);

  // The file a record names below ROOT; empty (logged) when refused.
  static std::string LocalFileOf(const ExtendResInfo& info);
};

}  // namespace AssetBundleBrowser::AssetBundlePacker
