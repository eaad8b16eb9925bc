/*
 * Picks, optionally empties, creates and marks the folder that holds a run's data. Prepare drives
 * the rest: for a fresh start it asks RefusalToEmpty and calls Empty only when no reason comes
 * back. The marker it writes last is what lets a later fresh start empty a folder other than the
 * default, so a folder used once without fresh may be emptied afterwards.
 */
#include "app/DataFolder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/storage/AppFolders.h"

namespace fs = std::filesystem;

namespace Arbo {

std::string DataFolder::DefaultFor(const std::string& appDir) { return (fs::path(appDir) / ".arbo-data").string(); }

std::string DataFolder::RefusalToEmpty(const std::string& appDir, const std::string& dir) {
  using Engine::AppFolders;
  // Resolved paths are compared, so a different spelling or a link to the same place gives the
  // same answer.
  const std::string resolved = AppFolders::ResolvePath(dir);
  const std::string refused = "--fresh will not empty " + dir + ": ";
  if (resolved.empty()) return refused + "the path cannot be resolved";
  // A marker copied or written there by mistake must not cost the app itself.
  if (AppFolders::Contains(resolved, AppFolders::ResolvePath(appDir))) return refused + "it holds the app folder";
  std::error_code ec;
  const fs::path byDefault = DefaultFor(appDir);
  // The link test is needed because both sides are resolved: a default folder replaced by a link
  // to some other folder would still compare equal.
  if (!fs::is_symlink(byDefault, ec) && AppFolders::ResolvePath(byDefault.string()) == resolved) return {};
  if (fs::is_empty(dir, ec) && !ec) return {};
  // symlink_status does not follow links, so a link bearing the marker's name does not count as
  // the mark.
  if (fs::is_regular_file(fs::symlink_status(fs::path(dir) / kMarker, ec))) return {};
  return refused + "it is not " + byDefault.string() + ", not empty, and holds no " + kMarker +
         " (the mark of a data folder \"arbo run\" has used)";
}

bool DataFolder::Empty(const std::string& dir, std::string& error) {
  std::error_code ec;
  // A failure to open or advance ends the loop through ec and is reported after it; a failed
  // removal returns from inside, where the entry's path is still known.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // remove_all takes a link itself, not its target.
    fs::remove_all(it->path(), ec);
    if (ec) {
      error = "cannot empty the data folder " + dir + ": " + it->path().string() + ": " + ec.message();
      return false;
    }
  }
  if (ec) error = "cannot empty the data folder " + dir + ": " + ec.message();
  return !ec;
}

bool DataFolder::Prepare(const std::string& appDir, const std::string& given, bool fresh, std::string& dir,
                         std::string& error) {
  dir = given.empty() ? DefaultFor(appDir) : given;
  std::error_code ec;
  // A missing folder has nothing to empty and goes straight to creation.
  if (fresh && fs::is_directory(dir, ec)) {
    error = RefusalToEmpty(appDir, dir);
    if (!error.empty() || !Empty(dir, error)) return false;
  }
  // Does nothing when the folder exists; the directory check below decides, as a plain file may
  // hold the name.
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir)) {
    error = "cannot create the data folder " + dir + (ec ? ": " + ec.message() : "");
    return false;
  }
  const fs::path marker = fs::path(dir) / kMarker;
  // Anything of that name, even a dangling link, is left as it is rather than written through.
  // After a fresh start the marker went with the contents and is written anew.
  if (fs::exists(fs::symlink_status(marker, ec))) return true;
  std::ofstream(marker) << "A data folder of \"arbo run\": \"arbo run --fresh\" may empty it.\n";
  if (!fs::is_regular_file(marker, ec)) {
    error = "cannot write " + marker.string() + " in the data folder";
    return false;
  }
  return true;
}

}  // namespace Arbo
