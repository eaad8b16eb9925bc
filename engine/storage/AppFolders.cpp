#include "engine/storage/AppFolders.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace Engine {
namespace {
struct Folders {
  std::string app = ".";
  std::string data = "./data";
  bool configured = false;
};
Folders& F() {
  static Folders f;
  return f;
}
}  // namespace

void AppFolders::Configure(const std::string& appDir, const std::string& dataDir) {
  F().app = appDir;
  F().data = dataDir;
  F().configured = true;
  std::error_code ec;
  for (const std::string& dir : {persistentDataPath(), temporaryCachePath(), temporaryPath()}) {
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Error("Cannot create folder " + dir + ": " + ec.message());
  }
}

bool AppFolders::IsConfigured() { return F().configured; }
const std::string& AppFolders::appDir() { return F().app; }
const std::string& AppFolders::dataDir() { return F().data; }
std::string AppFolders::resourcesPath() { return F().app + "/Resources"; }
std::string AppFolders::streamingAssetsPath() { return F().app + "/StreamingAssets"; }
std::string AppFolders::persistentDataPath() { return F().data + "/files"; }
std::string AppFolders::temporaryCachePath() { return F().data + "/cache"; }
std::string AppFolders::temporaryPath() { return F().data + "/tmp"; }
std::string AppFolders::settingsStorePath() { return F().data + "/prefs.sqlite"; }

}  // namespace Engine
