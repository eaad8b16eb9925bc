#include "framework/AppSandbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/storage/AppFolders.h"

namespace fs = std::filesystem;

namespace {

// The kernel resolves a whole existing path in one open; /proc names the result.
// Walks up to the deepest existing ancestor and appends the rest lexically, as
// weakly_canonical does, without a readlink per component.
bool ResolveByOpen(const fs::path& absolute, fs::path& out) {
  fs::path existing = absolute, rest;
  for (;;) {
    int fd = ::open(existing.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
      char buffer[PATH_MAX];
      const std::string link = "/proc/self/fd/" + Engine::Format::Int(fd);
      ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
      ::close(fd);
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return false;
      out = (fs::path(std::string(buffer, static_cast<size_t>(n))) / rest).lexically_normal();
      return true;
    }
    if ((errno != ENOENT && errno != ENOTDIR) || !existing.has_relative_path()) return false;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
}

// Canonical form without a trailing separator; empty when it cannot be resolved.
fs::path Resolve(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec || !ResolveByOpen(absolute, p)) {
    p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return {};
  }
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
  return Contains(ResolveRoot(outer), Resolve(inner));
}

bool AppSandbox::IsStrictlyInside(const std::string& inner, const std::string& outer) {
  const fs::path& root = ResolveRoot(outer);
  const fs::path resolved = Resolve(inner);
  return Contains(root, resolved) && resolved != root;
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
