#pragma once
#include <string>

#include "engine/core/SystemLanguage.h"

namespace Engine {

class Application {
 public:
  // Quits at the end of the current frame: every component gets its quit hook,
  // then everything is destroyed.
  static void Quit(int exitCode = 0);
  static bool isQuitRequested();
  static bool hasQuit();
  static int exitCode();

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool runInBackground();
  static void SetRunInBackground(bool value);
  static bool isEditor() { return false; }
  static std::string platform() { return "Android"; }
  static bool isDebugBuild();
  static void SetDebugBuild(bool value);
  static std::string version();
  static void SetVersion(const std::string& version);
  static std::string identifier();
  static void SetIdentifier(const std::string& id);
  // The device's language; English until the runner or a test sets another.
  static SystemLanguage systemLanguage();
  static void SetSystemLanguage(SystemLanguage language);
};

}  // namespace Engine
