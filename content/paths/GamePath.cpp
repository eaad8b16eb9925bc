/*
 * Maps a name to its picture folders as text only; no folder is created here.
 */
#include "content/paths/GamePath.h"

#include "content/paths/ContentPath.h"
#include "engine/storage/AppFolders.h"

namespace MainApp {

namespace {

std::string FolderOf(const std::string& gameName, const char* kind) {
  std::string game;
  // The empty result must be tested before a file name is appended, or the name would become a
  // path outside the cache folder.
  if (!ContentPath::JoinFolder(Engine::AppFolders::temporaryCachePath(), gameName, game)) return "";
  return game + "/" + kind + "/";
}

}  // namespace

std::string GamePath::GetIconFolder(const std::string& gameName) { return FolderOf(gameName, "icon"); }
std::string GamePath::GetBannerFolder(const std::string& gameName) { return FolderOf(gameName, "banner"); }
std::string GamePath::GetAdPicFolder(const std::string& gameName) { return FolderOf(gameName, "imgs"); }

}  // namespace MainApp
