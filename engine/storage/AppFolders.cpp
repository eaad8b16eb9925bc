/*
 * Keeps the app and data folder paths in one process-wide record and decides whether a given path
 * lies inside the folders derived from them. Configure fills the record and creates the three
 * writable folders; MayAccess resolves both the asked path and each candidate root to a link-free
 * form before comparing them. Resolution asks the kernel first and falls back to the standard
 * library when that fails. The record has no lock, so Configure must finish before other threads
 * read it.
 */
#include "engine/storage/AppFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/core/Format.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace Engine {
namespace {
struct Folders {
  std::string app = ".";
  std::string data = "./data";
  bool configured = false;
};
Folders& F() {
  static Folders f;
  return f;
}

// More links than this in one path is a loop.
constexpr int kMaxLinks = 40;

// The kernel resolves a whole existing path in one open; /proc names the result.
// Walks up to the deepest existing ancestor and appends the rest lexically, as
// weakly_canonical does, without a readlink per component. A missing part that
// is a link (to nowhere) is followed by hand: the kernel would follow it when
// something is created through it.
bool ResolveByOpen(const fs::path& absolute, fs::path& out, int links) {
  // existing / rest names the same path on each pass while trailing names move from one to the
  // other. For /data/files/a/b with only /data/files present, the loop ends with existing =
  // /data/files and rest = a/b.
  fs::path existing = absolute, rest;
  for (;;) {
    int fd = ::open(existing.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) {
      char buffer[PATH_MAX];
      const std::string link = "/proc/self/fd/" + Format::Int(fd);
      ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
      ::close(fd);
      // readlink neither terminates the text nor reports truncation, so a result that fills the
      // buffer counts as failure.
      if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/') return false;
      out = (fs::path(std::string(buffer, static_cast<size_t>(n))) / rest).lexically_normal();
      return true;
    }
    // Only a missing part justifies going up one level; other errors, such as a denied folder,
    // leave the answer to the caller's fallback. Stopping at the root matters because the root is
    // its own parent.
    if ((errno != ENOENT && errno != ENOTDIR) || !existing.has_relative_path()) return false;
    if (errno == ENOENT) {
      char target[PATH_MAX];
      ssize_t n = ::readlink(existing.c_str(), target, sizeof target);
      if (n > 0 && static_cast<size_t>(n) < sizeof target) {
        if (links >= kMaxLinks) return false;
        fs::path to(std::string(target, static_cast<size_t>(n)));
        // A relative target counts from the folder that holds the link: /a/link to ../b with rest
        // c becomes /a/../b/c. The new path is resolved from scratch, since it may contain links
        // itself.
        fs::path next = to.is_absolute() ? to : existing.parent_path() / to;
        if (!rest.empty()) next /= rest;
        return ResolveByOpen(next, out, links + 1);
      }
    }
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
}

fs::path Resolve(const std::string& path) {
  if (path.empty()) return {};
  std::error_code ec;
  fs::path p;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec || !ResolveByOpen(absolute, p, 0)) {
    p = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return {};
  }
  // A trailing slash leaves an empty last component, which Contains would compare as a name of its
  // own.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

}  // namespace

void AppFolders::Configure(const std::string& appDir, const std::string& dataDir) {
  F().app = appDir;
  F().data = dataDir;
  F().configured = true;
  std::error_code ec;
  for (const std::string& dir : {persistentDataPath(), temporaryCachePath(), temporaryPath()}) {
    std::filesystem::create_directories(dir, ec);
    if (ec) Log::Error("Cannot create folder " + dir + ": " + ec.message());
  }
}

bool AppFolders::IsConfigured() { return F().configured; }
const std::string& AppFolders::appDir() { return F().app; }
const std::string& AppFolders::dataDir() { return F().data; }
std::string AppFolders::resourcesPath() { return F().app + "/Resources"; }
std::string AppFolders::streamingAssetsPath() { return F().app + "/StreamingAssets"; }
std::string AppFolders::persistentDataPath() { return F().data + "/files"; }
std::string AppFolders::temporaryCachePath() { return F().data + "/cache"; }
std::string AppFolders::temporaryPath() { return F().data + "/tmp"; }
std::string AppFolders::settingsStorePath() { return F().data + "/prefs.sqlite"; }

std::string AppFolders::ResolvePath(const std::string& path) { return Resolve(path).string(); }

bool AppFolders::MayAccess(const std::string& path, Access access) {
  if (!IsConfigured()) return false;
  const fs::path resolved = Resolve(path);
  if (resolved.empty()) return false;
  const std::array writable = {persistentDataPath(), temporaryCachePath(), temporaryPath()};
  // The roots are resolved too, because the data folder may be relative or reached through a link
  // while resolved is not.
  for (const std::string& root : writable)
    if (Contains(Resolve(root), resolved)) return true;
  return access == Access::Read && Contains(Resolve(streamingAssetsPath()), resolved);
}

bool AppFolders::Contains(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  if (outer.empty() || inner.empty()) return false;
  auto o = outer.begin(), i = inner.begin();
  // Whole components are compared, so /data/files holds /data/files/a but not /data/files2, which
  // a text prefix test would accept.
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

}  // namespace Engine
