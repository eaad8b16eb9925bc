/*
 * Keeps the one local state record in memory, reads it from its file on first use and writes it
 * back whole. Lookups return shared pointers into its tables, and the texture getters go from
 * record to file name to cache path to decoded picture. DownloadBanner waits for the catalogue,
 * compares its banners with the banner table, fetches what is needed and saves at the end. Changes
 * to the tables stay in memory until Save is called.
 */
#include "content/catalogue/LocalGameStateInfo.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/catalogue/CataloguePictures.h"
#include "content/paths/GamePath.h"
#include "content/paths/SimpleJsonWriter.h"
#include "content/catalogue/SummaryModel.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"
#include "engine/storage/AtomicFile.h"

namespace MainApp {

namespace {

namespace fs = std::filesystem;
using Engine::Log;

// Smallest width and height, in pixels, of an ad picture that is kept: 64 by 64 passes, 63 by 200
// does not.
constexpr int kMinAdPicSide = 64;

// Temporary files of a save that a killed process never renamed.
void RemoveLeftovers(const std::string& path) {
  const fs::path file(path);
  // Names only have to start with this, so for "localgamestateinfo.json" anything named
  // "localgamestateinfo.json.tmp" plus any ending is removed.
  const std::string prefix = file.filename().string() + ".tmp";
  std::error_code ec;
  // A missing folder sets ec at once and the loop body does not run. A file that cannot be removed
  // does not stop the others, since it has an error code of its own.
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

// A file that is not the record is kept for a person to look at, never overwritten.
void KeepAside(const std::string& path, const std::string& reason) {
  const std::string aside = path + ".corrupt";
  std::error_code ec;
  // Renaming replaces an earlier ".corrupt" file, so only the latest one is kept.
  fs::rename(path, aside, ec);
  if (ec)
    Log::Error("LocalGameStateInfo: " + path + " cannot be read (" + reason + ") nor moved aside: " + ec.message() +
               "; the state starts empty");
  else
    Log::Error("LocalGameStateInfo: " + path + " cannot be read (" + reason + "); kept as " + aside +
               ", the state starts empty");
}

void StoreBanner(LocalGameStateInfo& state, const std::string& app, const std::shared_ptr<BannerInfo>& banner) {
  // The table is optional and may be absent after reading a file, so it is made before the first
  // banner goes in.
  if (!state.mLocalBannerInfoDic) state.mLocalBannerInfoDic.emplace();
  state.mLocalBannerInfoDic->Set(app, banner);
}

}  // namespace

// Does not return null: when the file is missing or cannot be read, Load supplies an empty record.
std::shared_ptr<LocalGameStateInfo> LocalGameStateInfo::Instance() { return sInstance ? sInstance : Load(); }

std::shared_ptr<LocalGameStateInfo> LocalGameStateInfo::Load() {
  if (sInstance) return sInstance;
  const std::string path = FilePath();
  // Done while there is no instance yet, before the file is read.
  RemoveLeftovers(path);
  sInstance = ReadFile(path);
  return sInstance;
}

std::string LocalGameStateInfo::FilePath() { return Engine::AppFolders::persistentDataPath() + "/" + FILE_NAME; }

std::shared_ptr<LocalGameStateInfo> LocalGameStateInfo::ReadFile(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::make_shared<LocalGameStateInfo>();
  std::string reason;
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checked after reading, because a stream that did not open simply yields an empty text.
  if (!in.is_open() || in.bad()) {
    reason = "unreadable";
  } else {
    // Drops the three bytes of a UTF-8 byte order mark, so the parser starts at the JSON itself.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    try {
      const JsonRecord::Json json = JsonRecord::Parse(text);
      // Made inside the try block: if a field fails halfway, the partly filled record is dropped
      // and an empty one is returned below.
      auto state = std::make_shared<LocalGameStateInfo>();
      if (!json.is_null()) JsonRecord::ReadFields(json, *state, "");
      return state;
    } catch (const std::exception& e) {
      reason = e.what();
    }
  }
  KeepAside(path, reason);
  return std::make_shared<LocalGameStateInfo>();
}

bool LocalGameStateInfo::Save() {
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::string> text;
  // The whole text is made before the disk is touched, so a record that cannot be written as JSON
  // leaves the old file in place.
  if (!SimpleJsonWriter::WriteToString(*this, text)) return false;
  const std::string path = FilePath();
  std::error_code ec;
  // The error code is not looked at here; the result of the save rests on the write below.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string error;
  if (!Engine::AtomicFile::Write(path, *text, error)) {
    Log::Error("LocalGameStateInfo.Save: " + error);
    return false;
  }
  Log::Info(SaveTimeText(std::chrono::steady_clock::now() - start));
  return true;
}

std::string LocalGameStateInfo::SaveTimeText(std::chrono::nanoseconds elapsed) {
  // The remainder drops whole seconds: 1250 ms elapsed gives "250ms".
  const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() % 1000;
  return "LocalGameStateInfo Save use " + Engine::Format::Int(milliseconds) + "ms";
}

std::vector<std::string> LocalGameStateInfo::GetGameList() const {
  std::vector<std::string> names;
  if (!mLocalGameStateInfo) return names;
  names.reserve(mLocalGameStateInfo->size());
  for (const auto& [name, record] : *mLocalGameStateInfo) names.push_back(name);
  return names;
}

std::shared_ptr<GameStateInfo> LocalGameStateInfo::GetGameStateInfo(const std::string& gamename) const {
  if (!mLocalGameStateInfo) return nullptr;
  const std::shared_ptr<GameStateInfo>* record = mLocalGameStateInfo->Find(gamename);
  // Null for an unknown name; otherwise the shared record itself, so a caller's changes to it go
  // into the next save.
  return record ? *record : nullptr;
}

std::shared_ptr<BannerInfo> LocalGameStateInfo::GetBannerInfo(const std::string& gamename) const {
  if (!mLocalBannerInfoDic) return nullptr;
  const std::shared_ptr<BannerInfo>* record = mLocalBannerInfoDic->Find(gamename);
  return record ? *record : nullptr;
}

std::shared_ptr<Engine::Texture2D> LocalGameStateInfo::GetBannerTexture(const std::string& gameName) const {
  const std::shared_ptr<BannerInfo> banner = GetBannerInfo(gameName);
  // After this test filename surely holds a value, which makes the plain dereference below valid.
  if (!banner || banner->filename.value_or("").empty()) return nullptr;
  const std::string path = CataloguePictures::FileIn(GamePath::GetBannerFolder(gameName), *banner->filename);
  return CataloguePictures::LoadTexture(path);
}

namespace {

// The cached ad picture at path when it is a picture of at least 64 pixels a
// side; anything else there is deleted, so the next fetch brings it again.
std::shared_ptr<Engine::Texture2D> UsableAdPic(const std::string& path) {
  // An empty path from a refused name ends here too and does not reach the delete.
  if (!CataloguePictures::IsFile(path)) return nullptr;
  std::shared_ptr<Engine::Texture2D> texture = CataloguePictures::LoadTexture(path);
  if (texture && texture->width() >= kMinAdPicSide && texture->height() >= kMinAdPicSide) return texture;
  // The record keeps its name and version; it is the missing file that makes DownloadAdPic fetch
  // the picture again, even at an unchanged version.
  CataloguePictures::DeleteCached(path);
  return nullptr;
}

}  // namespace

// The caller can tell three cases apart: none for an unknown group, an empty list for a missing
// record or a group without usable files, and a filled list. Skipped pictures leave no gap, so an
// index in the result is not a position in adPic.
std::optional<std::vector<std::shared_ptr<Engine::Texture2D>>> LocalGameStateInfo::GetAdPicTexture(
    const std::string& gameName, const std::string& subType) const {
  std::vector<std::shared_ptr<Engine::Texture2D>> textures;
  const std::shared_ptr<GameStateInfo> info = GetGameStateInfo(gameName);
  if (!info || !info->adPic) return textures;
  const std::string folder = GamePath::GetAdPicFolder(gameName);
  bool grouped = false;
  for (const std::shared_ptr<AdPicInfo>& picture : *info->adPic) {
    if (!picture || picture->subtype.value_or("") != subType) continue;
    // Set before the file is looked at, so a group whose pictures are not cached yet still counts
    // as known.
    grouped = true;
    const std::string fileName = picture->filename.value_or("");
    if (fileName.empty()) continue;
    if (std::shared_ptr<Engine::Texture2D> texture = UsableAdPic(CataloguePictures::FileIn(folder, fileName)))
      textures.push_back(std::move(texture));
  }
  if (!grouped) return std::nullopt;
  return textures;
}

std::shared_ptr<Engine::Texture2D> LocalGameStateInfo::GetAdPicTexture(const std::string& gameName, int sortNo) const {
  const std::shared_ptr<GameStateInfo> info = GetGameStateInfo(gameName);
  // sortNo counts over all groups and kinds, the same index that OnAdPicDownloadCallback passes.
  // The negative test comes first because the cast would turn -1 into a huge number.
  if (!info || !info->adPic || sortNo < 0 || static_cast<size_t>(sortNo) >= info->adPic->size()) return nullptr;
  const std::shared_ptr<AdPicInfo>& picture = (*info->adPic)[static_cast<size_t>(sortNo)];
  if (!picture || picture->filename.value_or("").empty()) return nullptr;
  return UsableAdPic(CataloguePictures::FileIn(GamePath::GetAdPicFolder(gameName), *picture->filename));
}

// The routine gets a shared pointer to the state, so a Release during a wait does not destroy it.
// It ends at once when no shared_ptr owns the object.
Engine::Routine LocalGameStateInfo::DownloadBanner() { return DownloadBannerOf(weak_from_this().lock()); }

Engine::Routine LocalGameStateInfo::DownloadBannerOf(std::shared_ptr<LocalGameStateInfo> self) {
  if (!self) co_return;
  // A catalogue, or the end of every load: with all sources failed there is nothing to wait for.
  Engine::WaitUntil catalogueOrNone(
      [] { return SummaryModel::Instance || (SummaryModel::isLoadFinish && SummaryModel::LoadsRunning() == 0); });
  co_await catalogueOrNone;
  // Held for the rest of the routine, so all banners come from the same catalogue even if another
  // is published during a wait.
  const std::shared_ptr<SummaryModel> catalogue = SummaryModel::Instance;
  if (!catalogue) {
    Log::Warning("LocalGameStateInfo.DownloadBanner: no catalogue was loaded; no banners to fetch");
    co_return;
  }
  const std::vector<std::shared_ptr<BannerInfo>> banners =
      catalogue->banner.value_or(std::vector<std::shared_ptr<BannerInfo>>{});
  for (const std::shared_ptr<BannerInfo>& entry : banners) {
    if (!entry) continue;
    const BannerInfo& remote = *entry;
    const std::string app = remote.app.value_or("");
    const std::string fileName = remote.filename.value_or("");
    const std::string path = CataloguePictures::FileIn(GamePath::GetBannerFolder(app), fileName);
    if (path.empty()) continue;
    // The table has one record per app, so a second catalogue entry for the same app works on the
    // same record.
    std::shared_ptr<BannerInfo> local = self->GetBannerInfo(app);
    if (!local) {
      local = std::make_shared<BannerInfo>();
      local->app = remote.app;
      local->filename = remote.filename;
      local->url_prefix = remote.url_prefix;
      // Version 0 marks a banner not fetched yet: a catalogue version of 1 or more is then newer
      // and starts a fetch, even if a file of that name is already there.
      local->version = 0;
      StoreBanner(*self, app, local);
    }
    auto record = [&] {
      local->version = remote.version;
      local->filename = fileName;
      // Stored again so that the record is in the table even if the table was replaced during the
      // wait. Listeners are called after that and find the new values there.
      StoreBanner(*self, app, local);
      self->OnBannerDownloadCallback.Invoke(local);
    };
    // With the file there and version 2 recorded, catalogue version 2 needs no fetch and 3 does.
    // If only the name differs, the branch below records it without a request.
    if (!CataloguePictures::IsFile(path) || remote.version > local->version) {
      const std::string prefix = remote.url_prefix.value_or("") + "/banner/" + app + "/" +
                                 Engine::Format::Int(remote.version) + "/";
      std::shared_ptr<Engine::WebRequestAsyncOperation> fetch = CataloguePictures::StartFetch(prefix + fileName, path);
      Engine::WaitFor done(fetch);
      co_await done;
      if (!CataloguePictures::Succeeded(fetch)) {
        Log::Error("download error banner :" + Log::Quote(fileName) + " error: download Error" + Log::Quote(prefix + fileName));
        // A failed fetch ends the routine; this banner's recorded version is unchanged, so the
        // next call tries it again.
        co_return;
      }
      record();
      Log::Info("save banner :" + Log::Quote(fileName));
    } else if (local->filename.value_or("") != fileName) {
      record();
    }
    // Gives the frame back after each banner, including those that needed no fetch, so a long list
    // is spread over several frames.
    co_await Engine::NextFrame{};
  }
  // One save after the loop covers all the banners recorded in it.
  self->Save();
  co_await Engine::NextFrame{};
}

}  // namespace MainApp
