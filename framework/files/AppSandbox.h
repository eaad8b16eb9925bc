#pragma once
// The app's own folders (writable data, cache, temporary): the only places
// where folder moves and deletes may act, as the phone's sandbox allowed.
#include <string>

class AppSandbox {
 public:
  // True when the path, resolved canonically (symlinks followed, ".." taken out),
  // is one of the app's own folders or lies inside one.
  static bool IsInsideAppFolders(const std::string& path);
  // The same; a refusal is logged as an error naming the operation and the path.
  static bool Allows(const std::string& operation, const std::string& path);
  // True when `inner` resolves to `outer` or to something below it.
  static bool IsSameOrInside(const std::string& inner, const std::string& outer);
  // True when `inner` resolves to something below `outer`, never `outer` itself.
  static bool IsStrictlyInside(const std::string& inner, const std::string& outer);
};
