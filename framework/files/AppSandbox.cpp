#include "framework/files/AppSandbox.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"

namespace fs = std::filesystem;

namespace {

// Canonical form without a trailing separator; empty when it cannot be resolved.
fs::path Resolve(const std::string& path) { return fs::path(Engine::AppFolders::ResolvePath(path)); }

using Engine::AppFolders;

}  // namespace

// Roots are few and asked for again and again (every content file checks its
// game folder); the last few resolved forms are kept per thread.
static const fs::path& ResolveRoot(const std::string& root) {
  thread_local std::vector<std::pair<std::string, fs::path>> recent;
  for (const auto& entry : recent)
    if (entry.first == root) return entry.second;
  if (recent.size() >= 8) recent.erase(recent.begin());
  recent.emplace_back(root, Resolve(root));
  return recent.back().second;
}

bool AppSandbox::IsSameOrInside(const std::string& inner, const std::string& outer) {
  return AppFolders::Contains(ResolveRoot(outer), Resolve(inner));
}

bool AppSandbox::IsStrictlyInside(const std::string& inner, const std::string& outer) {
  const fs::path& root = ResolveRoot(outer);
  const fs::path resolved = Resolve(inner);
  return AppFolders::Contains(root, resolved) && resolved != root;
}

bool AppSandbox::IsInsideAppFolders(const std::string& path) {
  return AppFolders::MayAccess(path, AppFolders::Access::Write);
}

bool AppSandbox::Allows(const std::string& operation, const std::string& path) {
  if (IsInsideAppFolders(path)) return true;
  Engine::Log::Error(operation + " refused: the path is outside the app's own folders: " + path);
  return false;
}
