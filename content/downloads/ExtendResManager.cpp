#include "content/downloads/ExtendResManager.h"

#include <atomic>

#include "content/paths/ContentPath.h"
#include "content/paths/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace AssetBundleBrowser::AssetBundlePacker {

namespace {

bool IsWebUrl(const std::string& url) {
  const std::string lower = ContentPath::ToLower(url);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Cleared when the routine's frame goes, so late progress is not delivered to a caller that stopped waiting.
struct Alive {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(true);
  ~Alive() { flag->store(false); }
};

}  // namespace

const Engine::TypeInfo& ExtendResManager::StaticType() {
  static const auto& t =
      Engine::TypeBuilder<ExtendResManager>("ExtendResManager", "AssetBundleBrowser.AssetBundlePacker.ExtendResManager")
          .Done();
  return t;
}

std::string ExtendResManager::ROOT() { return Platform::PERSISTENT_DATA_PATH() + "/ExtendRes"; }

std::string ExtendResManager::LocalFileOf(const ExtendResInfo& info) {
  std::string relative = info.localPath.value_or("");
  const std::string prefix = ROOT() + "/";
  if (relative.rfind(prefix, 0) == 0) relative.erase(0, prefix.size());
  std::string path;
  ContentPath::Join(ROOT(), relative, path);
  return path;
}

Engine::Routine ExtendResManager::DownloadOne(std::string id, WebRequestDownload::DownloadUpdateCallback notify) {
  auto found = ExtendResInfoDic.find(id);
  if (found == ExtendResInfoDic.end() || !found->second) co_return;
  const ExtendResInfo& info = *found->second;
  const std::string url = info.url.value_or("");
  if (!IsWebUrl(url)) {
    Engine::Log::Error("ExtendResManager.DownloadOne: refused url \"" + url + "\" of " + id + ": not http or https");
    co_return;
  }
  const std::string path = LocalFileOf(info);
  if (path.empty()) co_return;  // the join logged why
  const size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash), fileName = path.substr(slash + 1);

  // The transfer calls back on its worker; the caller hears it on the main thread.
  auto download = std::make_shared<WebRequestDownload>(url);
  Alive alive;
  WebRequestDownload::DownloadUpdateCallback relay;
  if (notify) {
    relay = [download = std::weak_ptr<WebRequestDownload>(download), notify, flag = alive.flag](
                WebRequestDownload*, int64_t bytes, float speed, float progress) {
      Engine::Runtime::Get().Post([download, notify, flag, bytes, speed, progress] {
        std::shared_ptr<WebRequestDownload> held = download.lock();
        if (held && flag->load()) notify(held.get(), bytes, speed, progress);
      });
    };
  }
  Engine::Routine transfer = download->StartYield(folder, fileName, 0, relay, nullptr, 0);
  co_await transfer;
  // The closing callbacks run under the transfer's lock after isDone; once it is
  // free they have all been posted, and the next frame delivers them.
  { std::lock_guard<std::recursive_mutex> settled(download->lock_obj_->mutex); }
  co_await Engine::NextFrame{};
}

void ExtendResManager::MergeInfo(const std::vector<std::shared_ptr<ExtendResInfo>>&,
                                 const std::vector<std::shared_ptr<ExtendResInfo>>&) {}

}  // namespace AssetBundleBrowser::AssetBundlePacker
