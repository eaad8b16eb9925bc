#pragma once
#include <string>

namespace Engine {

// The key-value settings store, kept in AppFolders::settingsStorePath().
// Values live in memory and are read from the file on first use; changes stay
// in memory until Save(), which writes all of them in one transaction, so the
// file always holds exactly what the last completed Save() held.
// A key has one type: setting another type replaces it, and reading it as
// another type answers the default. Every call is safe from any thread.
class PlayerPrefs {
 public:
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the changes made since the last save; on failure they stay pending.
  static void Save();

  // Drops the in-memory state, unsaved changes included, and reads the file
  // again, as a restart would.
  static void Reload();
  // Closes the file and drops the in-memory state; the next call opens it again.
  static void Close();
  // Saves what is pending, then closes; the runner calls it when the app quits.
  static void SaveOnQuit();
};

}  // namespace Engine
