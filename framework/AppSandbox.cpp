#include "framework/AppSandbox.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"

namespace fs = std::filesystem;

namespace {

// Canonical form without a trailing separator; empty when it cannot be resolved.
fs::path Resolve(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return {};
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

bool Contains(const fs::path& outer, const fs::path& inner) {
  if (outer.empty() || inner.empty()) return false;
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

}  // namespace

bool AppSandbox::IsSameOrInside(const std::string& inner, const std::string& outer) {
  return Contains(Resolve(outer), Resolve(inner));
}

bool AppSandbox::IsInsideAppFolders(const std::string& path) {
  if (!Engine::AppFolders::IsConfigured()) return false;
  const fs::path resolved = Resolve(path);
  const std::array roots = {Engine::AppFolders::persistentDataPath(), Engine::AppFolders::temporaryCachePath(),
                            Engine::AppFolders::temporaryPath()};
  for (const std::string& root : roots) {
    if (Contains(Resolve(root), resolved)) return true;
  }
  return false;
}

bool AppSandbox::Allows(const std::string& operation, const std::string& path) {
  if (IsInsideAppFolders(path)) return true;
  Engine::Log::Error(operation + " refused: the path is outside the app's own folders: " + path);
  return false;
}
