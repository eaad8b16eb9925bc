#pragma once
// The device's own record of the sub-games it knows and of the banners cached
// for other apps, kept in "localgamestateinfo.json" in the writable data folder.
// One instance per run, loaded on first use. The file is replaced in one step
// (temporary file, then rename), so it always holds a whole save; a file that
// cannot be read as the record is kept aside as "<file>.corrupt" and the state
// starts empty.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "content/catalogue/BannerInfo.h"
#include "content/catalogue/GameStateInfo.h"
#include "content/paths/JsonRecord.h"
#include "content/catalogue/MainAppStateInfo.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Event.h"
#include "engine/core/PerRun.h"
#include "engine/routine/Routine.h"

namespace MainApp {

class LocalGameStateInfo : public std::enable_shared_from_this<LocalGameStateInfo> {
 public:
  static inline const std::string FILE_NAME = "localgamestateinfo.json";

  // The known sub-games, by name.
  JsonRecord::Table<GameStateInfo> mLocalGameStateInfo = OrderedTable<std::shared_ptr<GameStateInfo>>{};
  // Banners cached on the device, by app name.
  JsonRecord::Table<BannerInfo> mLocalBannerInfoDic = OrderedTable<std::shared_ptr<BannerInfo>>{};
  std::shared_ptr<MainAppStateInfo> mLocalMainAppStateInfo;
  std::optional<std::string> MainResourcesManifest;
  JsonRecord::TextTable SugGameResourcesManifest;
  JsonRecord::TextTable ResAssetBundleInfo;

  // Not stored.
  Engine::Event<std::shared_ptr<BannerInfo>> OnBannerDownloadCallback;

  static auto JsonFields() {
    using R = LocalGameStateInfo;
    return std::make_tuple(JsonRecord::Field("mLocalGameStateInfo", &R::mLocalGameStateInfo),
                           JsonRecord::Field("mLocalBannerInfoDic", &R::mLocalBannerInfoDic),
                           JsonRecord::Field("mLocalMainAppStateInfo", &R::mLocalMainAppStateInfo),
                           JsonRecord::Field("MainResourcesManifest", &R::MainResourcesManifest),
                           JsonRecord::Field("SugGameResourcesManifest", &R::SugGameResourcesManifest),
                           JsonRecord::Field("ResAssetBundleInfo", &R::ResAssetBundleInfo));
  }

  // The loaded record; loads it on first use.
  static std::shared_ptr<LocalGameStateInfo> Instance();
  // The instance when there is one; else the file's record (a new one when the
  // file is missing or holds "null"), which becomes the instance.
  static std::shared_ptr<LocalGameStateInfo> Load();
  // The writable data folder + "/localgamestateinfo.json".
  static std::string FilePath();

  // Replaces the file with the whole record and logs the time it took; false
  // (logged, the file as it was) when it cannot be written.
  bool Save();
  // "LocalGameStateInfo Save use {0}ms" with the millisecond part (0 to 999) of elapsed.
  static std::string SaveTimeText(std::chrono::nanoseconds elapsed);

  // The sub-games' names in the table's order.
  std::vector<std::string> GetGameList() const;
  std::shared_ptr<GameStateInfo> GetGameStateInfo(const std::string& gamename) const;
  std::shared_ptr<BannerInfo> GetBannerInfo(const std::string& gamename) const;

  // Cached pictures: none for a missing record or file, or bytes that are no picture.
  std::shared_ptr<Engine::Texture2D> GetBannerTexture(const std::string& gameName) const;
  // The group's pictures in list order (files under 64 pixels a side are deleted
  // and left out); an empty list without a record for the sub-game, none when
  // no picture of the record has that subtype.
  std::optional<std::vector<std::shared_ptr<Engine::Texture2D>>> GetAdPicTexture(const std::string& gameName,
                                                                                 const std::string& subType) const;
  // The picture at that position when at least 64 by 64 pixels (a smaller file is deleted).
  std::shared_ptr<Engine::Texture2D> GetAdPicTexture(const std::string& gameName, int sortNo) const;

  // Routine, run by the caller: waits for a catalogue, fetches the banners
  // whose version is newer or whose file is missing, records and announces
  // them, and saves. Ends when the catalogue loads have all failed.
  Engine::Routine DownloadBanner();

  // Forgets the instance: the next use reads the file again, as a new run would.
  static void Release() { sInstance.reset(); }

 private:
  static Engine::Routine DownloadBannerOf(std::shared_ptr<LocalGameStateInfo> self);
  static std::shared_ptr<LocalGameStateInfo> ReadFile(const std::string& path);

  static inline Engine::PerRun<std::shared_ptr<LocalGameStateInfo>> sInstance;
};

}  // namespace MainApp
