#pragma once
#include <string>

namespace Engine {

// The app's folders. The app folder holds the built-in resources ("Resources"),
// the shipped read-only data ("StreamingAssets") and the simulated plug-in's
// table; the data folder holds the writable, cache and temporary folders.
class AppFolders {
 public:
  // Creates the writable, cache and temporary folders when missing.
  static void Configure(const std::string& appDir, const std::string& dataDir);
  static bool IsConfigured();

  static const std::string& appDir();
  static const std::string& dataDir();
  static std::string resourcesPath();        // appDir + "/Resources"
  static std::string streamingAssetsPath();  // appDir + "/StreamingAssets" (read-only)
  static std::string persistentDataPath();   // dataDir + "/files" (writable)
  static std::string temporaryCachePath();   // dataDir + "/cache"
  static std::string temporaryPath();        // dataDir + "/tmp"
  static std::string settingsStorePath();    // dataDir + "/prefs.sqlite"
};

}  // namespace Engine
