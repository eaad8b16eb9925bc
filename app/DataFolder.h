#pragma once
#include <string>

namespace Arbo {

// A run's data folder: made when missing, marked as one the runner uses, and
// emptied for a fresh start only when that cannot cost anything but the runner's
// own data, since --data may name any folder.
class DataFolder {
 public:
  // The file the runner writes into every data folder it uses.
  static inline const std::string kMarker = ".arbo-data-folder";

  // APPDIR/.arbo-data.
  static std::string DefaultFor(const std::string& appDir);
  // Sets dir to the folder (given, or the default when given is empty), empties it
  // first when fresh, makes it and marks it; false with the reason.
  static bool Prepare(const std::string& appDir, const std::string& given, bool fresh, std::string& dir,
                      std::string& error);
  // Why dir may not be emptied; empty when it may: it is the default and no link,
  // is empty, or carries the marker, and does not hold the app folder.
  static std::string RefusalToEmpty(const std::string& appDir, const std::string& dir);
  // Removes dir's contents, links as links (never what they point to), and keeps dir.
  static bool Empty(const std::string& dir, std::string& error);
};

}  // namespace Arbo
