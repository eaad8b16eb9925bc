#pragma once
#include <string>

namespace Arbo {

// The container's main content where the app reads it: the installed copy in the
// data folder, or the shipped one under StreamingAssets that the launch copies
// there. An app whose first scene launches it cannot do anything without it, so
// the runner stops before the first frame instead, naming the command that packs it.
class MainContent {
 public:
  // Whether an object of the first scene (a built-in scene file) carries a
  // component that launches the main content.
  static bool Needed(const std::string& appDir, const std::string& firstScene);
  // The shipped path of the first main content file found in neither place, as
  // below appDir; empty when each is there. The folders must be configured.
  static std::string MissingFile(const std::string& appDir);
  // One line: the missing file and the command that packs the main content: the
  // app's own pack.sh, scripts/demo.sh for the repository's demo, the arbo pack
  // line for an app with content-src/, or the arbo pack line to fill in.
  static std::string Advice(const std::string& appDir, const std::string& missing);
  // False with the advice when the first scene needs main content that is missing.
  static bool Check(const std::string& appDir, const std::string& firstScene, std::string& error);
};

}  // namespace Arbo
