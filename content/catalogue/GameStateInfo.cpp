/*
 * Brings a sub-game's cached pictures up to date with the published catalogue and keeps the local
 * record in step. Both download routines look up the catalogue entry by the record's name, compare
 * versions and files, fetch into the cache folder, then change the record, raise the callback and
 * save the whole local state through LocalGameStateInfo. The static routines hold a shared pointer
 * to the record, so it lives until they end, whatever happens to the table during a wait.
 */
#include "content/catalogue/GameStateInfo.h"

#include <string>
#include <vector>

#include "content/catalogue/AppResInfo.h"
#include "content/catalogue/CataloguePictures.h"
#include "content/paths/GamePath.h"
#include "content/catalogue/LocalGameStateInfo.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace MainApp {

namespace {

using Engine::Log;

// The sub-game's entry in the published catalogue; none without either.
std::shared_ptr<AppResInfo> CatalogueEntry(const std::string& gameName) {
  const std::shared_ptr<SummaryModel> catalogue = SummaryModel::Instance;
  if (!catalogue || !catalogue->gameconfig) return nullptr;
  // Find gives a pointer to the table's slot, null for an unknown name. The shared pointer is
  // copied out, so the entry outlives a change of catalogue while a routine waits.
  const std::shared_ptr<AppResInfo>* entry = catalogue->gameconfig->Find(gameName);
  return entry ? *entry : nullptr;
}

void SaveLocalState() {
  if (std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance()) state->Save();
}

}  // namespace

void GameStateInfo::SetGameState(GameState state) {
  // Stored before the callback, so a listener that reads the record sees the new state. Nothing is
  // written to disk here.
  gameState = static_cast<int32_t>(state);
  OnGameStateChangeCallback.Invoke(Name());
}

std::shared_ptr<Engine::Texture2D> GameStateInfo::GetIcon() {
  const std::string folder = GamePath::GetIconFolder(Name());
  if (folder.empty()) return nullptr;
  const std::string fileName = iconInfo ? iconInfo->filename.value_or("") : "";
  // Without a file name the path is the folder itself, which is no regular file, so LoadTexture
  // gives none.
  const std::string path = fileName.empty() ? folder : CataloguePictures::FileIn(folder, fileName);
  Log::Info(Log::Quote(path));
  return CataloguePictures::LoadTexture(path);
}

// The lock gives null for a record that no shared_ptr owns, and the routine then ends at once.
Engine::Routine GameStateInfo::DownloadIcon() { return DownloadIconOf(weak_from_this().lock()); }
Engine::Routine GameStateInfo::DownloadAdPic() { return DownloadAdPicOf(weak_from_this().lock()); }

Engine::Routine GameStateInfo::DownloadIconOf(std::shared_ptr<GameStateInfo> self) {
  if (!self) co_return;
  const std::string name = self->Name();
  const std::shared_ptr<AppResInfo> entry = CatalogueEntry(name);
  if (!entry) co_return;
  const std::string folder = GamePath::GetIconFolder(name);
  if (folder.empty()) co_return;
  if (!self->iconInfo) self->iconInfo = std::make_shared<IconInfo>();
  const std::shared_ptr<IconInfo> local = self->iconInfo;
  const std::string localName = local->filename.value_or("");
  // Tests the file under the recorded name, which may differ from the name in the catalogue.
  const bool localExists = !localName.empty() && CataloguePictures::IsFile(CataloguePictures::FileIn(folder, localName));
  const std::shared_ptr<IconInfo> remote = entry->icon;
  // With the file there and version 4 recorded, catalogue version 4 skips the fetch and 5 starts
  // it. With the file gone, the icon is fetched whatever the versions are.
  if (remote && !(localExists && remote->version <= local->version)) {
    const std::string fileName = remote->filename.value_or("");
    const std::string path = CataloguePictures::FileIn(folder, fileName);
    if (path.empty()) co_return;
    const std::string prefix =
        entry->url_prefix.value_or("") + "/icon/" + name + "/" + Engine::Format::Int(remote->version) + "/";
    std::shared_ptr<Engine::WebRequestAsyncOperation> fetch = CataloguePictures::StartFetch(prefix + fileName, path);
    Engine::WaitFor done(fetch);
    co_await done;
    if (!CataloguePictures::Succeeded(fetch)) {
      Log::Error("download error icon :" + Log::Quote(name) + " error: download Error url:" + Log::Quote(prefix + fileName));
      co_return;
    }
    // Changed only after success, so a failed fetch leaves the old version and the next call tries
    // again. The callback comes after both fields are set and before the save.
    local->version = remote->version;
    local->filename = fileName;
    self->OnIconDownloadCallback.Invoke(local);
    Log::Info("save icon :" + Log::Quote(name));
  }
  SaveLocalState();
  co_await Engine::NextFrame{};
}

Engine::Routine GameStateInfo::DownloadAdPicOf(std::shared_ptr<GameStateInfo> self) {
  if (!self) co_return;
  const std::string name = self->Name();
  const std::shared_ptr<AppResInfo> entry = CatalogueEntry(name);
  if (!entry) co_return;
  const std::string folder = GamePath::GetAdPicFolder(name);
  if (folder.empty()) co_return;
  // The lists are read again after each wait: a script may replace them meanwhile.
  const std::vector<std::shared_ptr<AdPicInfo>> pictures = entry->adPic.value_or(std::vector<std::shared_ptr<AdPicInfo>>{});
  for (size_t i = 0; i < pictures.size(); ++i) {
    // The reference stays valid across the waits because pictures is a copy that shares ownership
    // of the entries.
    const AdPicInfo& remote = *pictures[i];
    if (!self->adPic) self->adPic.emplace();
    // Adds one entry when the list is just one short. If a script emptied the list during a wait,
    // at i = 2 it adds three, all copied from position 2 and all with version 0.
    while (self->adPic->size() <= i) {
      auto added = std::make_shared<AdPicInfo>();
      added->type = remote.type;
      added->filename = remote.filename;
      added->subtype = remote.subtype;
      added->version = 0;
      self->adPic->push_back(std::move(added));
    }
    std::shared_ptr<AdPicInfo>& slot = (*self->adPic)[i];
    if (!slot) slot = std::make_shared<AdPicInfo>();
    // A copy of the pointer, not the slot: the slot is a reference into the vector and would
    // dangle if the list were replaced or grew during the wait.
    const std::shared_ptr<AdPicInfo> local = slot;
    // A video keeps its position, so the indexes match the catalogue's, but nothing is fetched for
    // it.
    if (remote.type.value_or("") != "image") continue;
    const std::string subtype = remote.subtype.value_or("");
    const std::string fileName = remote.filename.value_or("");
    const std::string path = CataloguePictures::FileIn(folder, fileName);
    if (path.empty() || !CataloguePictures::IsSafeSegment("subtype", subtype)) continue;
    // Recording what was fetched brings the position's kind and group up to date too,
    // so a position once recorded as "video" is not fetched again on every run.
    auto record = [&] {
      local->version = remote.version;
      local->filename = fileName;
      local->type = remote.type;
      local->subtype = remote.subtype;
    };
    // With the file there and version 3 recorded for an image, catalogue version 3 is not fetched
    // and 4 is. A position just added has version 0, so it is fetched for version 1 and above even
    // when the file is there.
    const bool fetch = !CataloguePictures::IsFile(path) || remote.version > local->version ||
                       local->type.value_or("") == "video";
    if (fetch) {
      const std::string prefix = entry->url_prefix.value_or("") + "/adc/" + subtype + "/" + name + "/" +
                                 Engine::Format::Int(remote.version) + "/";
      std::shared_ptr<Engine::WebRequestAsyncOperation> request = CataloguePictures::StartFetch(prefix + fileName, path);
      Engine::WaitFor done(request);
      co_await done;
      if (!CataloguePictures::Succeeded(request)) {
        Log::Error("download error AdPic :" + Log::Quote(name) + " error: download Error" + Log::Quote(prefix + fileName));
        co_return;
      }
      record();
      Log::Info("save AdPic :" + Log::Quote(name));
      self->OnAdPicDownloadCallback.Invoke(local, static_cast<int>(i));
    } else if (local->filename.value_or("") != fileName) {
      // The file is there and the catalogue is not newer, only the recorded name differs: "a.png"
      // at version 3 becomes "b.png" at version 3 without a request.
      record();
      self->OnAdPicDownloadCallback.Invoke(local, static_cast<int>(i));
    }
  }
  co_await Engine::NextFrame{};
  // Reached when no fetch failed; one save covers all the positions.
  SaveLocalState();
}

}  // namespace MainApp
