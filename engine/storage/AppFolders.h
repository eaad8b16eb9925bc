#pragma once
#include <filesystem>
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

  // The absolute path with every link followed (a link to nowhere too: a file
  // made through it lands where it points) and "." and ".." taken out; parts
  // that do not exist yet are appended as they are. No trailing separator;
  // empty when the path cannot be resolved.
  static std::string ResolvePath(const std::string& path);

  enum class Access { Read, Write };
  // Whether untrusted code (scripts) may reach the path: resolved, it is the
  // writable, cache or temporary folder or lies inside one, or, for reading
  // only, inside the shipped data. False before Configure.
  static bool MayAccess(const std::string& path, Access access);
  // Whether inner is outer or lies inside it, both already resolved; false when either is empty.
  static bool Contains(const std::filesystem::path& outer, const std::filesystem::path& inner);
};

}  // namespace Engine
