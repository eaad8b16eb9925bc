/*
 * Packs a folder tree into a zip archive and unpacks archives through libzip. Packing stores the
 * root in rootPath, walks the tree recursively to register each file under its path below that
 * root, and leaves reading and compressing to the closing of the archive. Unpacking makes two
 * passes: the first checks names, links, encryption, compression methods and the total size of all
 * entries, the second creates folders and writes files. Helpers pass a reason up, and the public
 * methods log it once and answer false.
 */
#include "framework/files/ZipHelper.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kCopyBuffer = 64 * 1024;

void Fail(const char* operation, const std::string& reason) {
  Engine::Log::Error(std::string("ZipHelper.") + operation + ": " + reason);
}

std::string ErrnoText() { return std::strerror(errno); }

// An archive with no entries: libzip removes the file instead of writing one.
bool WriteEmptyArchive(const std::string& path, std::string& error) {
  // The zip format's end record: its signature, then 18 zero bytes for no entries, no directory
  // and no comment.
  static constexpr char kEnd[22] = {'P', 'K', 5, 6};
  return Engine::AtomicFile::Write(path, std::string_view(kEnd, sizeof kEnd), error);
}

bool IsInside(const fs::path& path, const fs::path& root) {
  // Compares whole path components, so /a/bc is not inside /a/b, while /a/b itself is. Both paths
  // must have their links resolved, and root must not end in a separator, which would count as one
  // more, empty component.
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

// The entry's place below the destination, lexically; none when the name is
// absolute, carries a drive prefix or climbs out with "..".
std::optional<fs::path> RelativeTarget(std::string name) {
  // Comes first so that the tests below and the path parser see one kind of separator.
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name[0] == '/') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return std::nullopt;
  // Resolves inner dots before the test: "a/../b" becomes "b" and passes, "a/../../b" becomes
  // "../b" and is refused.
  fs::path rel = fs::path(name).lexically_normal();
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  return rel;
}

// What the checking pass hands to the writing pass: target lies below the resolved root, and size,
// 0 for folders, is the most that WriteEntry may write.
struct Entry {
  zip_uint64_t index;
  fs::path target;
  bool isFolder;
  zip_uint64_t size;
};

struct ArchiveCloser {
  // Drops the archive without writing changes, so a failed packing leaves the destination file as
  // it was.
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Writes one entry's data to a new regular file at target.
bool WriteEntry(zip_t* archive, const Entry& e, std::vector<char>& buffer, std::string& error) {
  std::error_code ec;
  // Looks at the link itself, not at what it points to.
  fs::file_status st = fs::symlink_status(e.target, ec);
  if (fs::is_symlink(st)) {
    fs::remove(e.target, ec);  // replaced by a regular file, never written through
  } else if (fs::exists(st) && !fs::is_regular_file(st)) {
    error = e.target.string() + " is in the way and not a file";
    return false;
  }
  // Opened before the output, so an entry that can't be read does not empty an existing file.
  zip_file_t* in = zip_fopen_index(archive, e.index, 0);
  if (!in) {
    error = "cannot read entry " + e.target.string() + " (" + zip_strerror(archive) + ")";
    return false;
  }
  // O_NOFOLLOW makes the open fail if a link has appeared since the check above. An existing file
  // is emptied and rewritten, so of two entries with the same name the later one stays.
  int fd = ::open(e.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + e.target.string() + " (" + ErrnoText() + ")";
    zip_fclose(in);
    return false;
  }
  zip_uint64_t total = 0;
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      error = "entry " + e.target.string() + " is damaged (" + zip_file_strerror(in) + ")";
      ok = false;
      break;
    }
    total += static_cast<zip_uint64_t>(n);
    // Tested before the write. The free space and the caller's limit were checked against declared
    // sizes, and this holds each entry to its share of that sum.
    if (total > e.size) {
      error = "entry " + e.target.string() + " holds more than it declares";
      ok = false;
      break;
    }
    // write may take only part of the data: of 65536 bytes it may take 40000, and the next round
    // offers the remaining 25536. An interrupted call is repeated.
    for (zip_int64_t done = 0; ok && done < n;) {
      ssize_t w = ::write(fd, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = "cannot write " + e.target.string() + " (" + ErrnoText() + ")";
        ok = false;
      } else {
        done += w;
      }
    }
    if (!ok) break;
  }
  // The close stands first in the condition, so it happens after a failure too; testing ok second
  // keeps the first reason. The same holds for the file descriptor below.
  if (zip_fclose(in) != 0 && ok) {
    error = "entry " + e.target.string() + " is damaged";
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = "cannot write " + e.target.string() + " (" + ErrnoText() + ")";
    ok = false;
  }
  // Leaves no half-written file behind.
  if (!ok) fs::remove(e.target, ec);
  return ok;
}

}  // namespace

bool ZipHelper::CreateZipFiles(const std::string& sourceFilePath, zip* zipStream, std::string& error) {
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(sourceFilePath, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) {
    error = "cannot list " + sourceFilePath + " (" + ec.message() + ")";
    return false;
  }
  // A directory lists its names in no fixed order; sorting gives the same tree the same order of
  // entries.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = sourceFilePath + name;
    // A link to a folder is not a folder here and fails the regular-file test below, so the walk
    // can't run in circles. A link to a regular file passes that test, which follows links, and
    // its content is packed.
    fs::file_status link = fs::symlink_status(path, ec);
    if (fs::is_directory(link)) {
      // The slash is needed because names are appended directly to the path. Folders get no entry
      // of their own, so empty ones don't appear in the archive.
      if (!CreateZipFiles(path + "/", zipStream, error)) return false;
      continue;
    }
    if (!fs::is_regular_file(fs::status(path, ec))) {
      error = "cannot pack " + path + ": not a regular file";
      return false;
    }
    // Named by the path below the root: the root is a prefix, removed once.
    std::string entryName = path.substr(rootPath.size());
    std::replace(entryName.begin(), entryName.end(), '\\', '/');
    zip_error_t zerr;
    zip_error_init(&zerr);
    // Only describes the file; libzip reads it while the archive is closed, so it must stay in
    // place until then.
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1 /* to the end */, &zerr);
    zip_int64_t index = source ? zip_file_add(zipStream, entryName.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      error = "cannot pack " + path + " (" + (source ? zip_strerror(zipStream) : zip_error_strerror(&zerr)) + ")";
      // The archive owns the source once adding succeeded; after a failure it is still ours to
      // free.
      if (source) zip_source_free(source);
      zip_error_fini(&zerr);
      return false;
    }
    zip_error_fini(&zerr);
    auto i = static_cast<zip_uint64_t>(index);
    // Level 9 is deflate's strongest. The entry gets the time of packing, not the file's own.
    if (zip_set_file_compression(zipStream, i, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(zipStream, i, std::time(nullptr), 0) != 0) {
      error = "cannot pack " + path + " (" + zip_strerror(zipStream) + ")";
      return false;
    }
  }
  return true;
}

bool ZipHelper::CreateZip(const std::string& sourceFilePath, const std::string& destinationZipFilePath) {
  const char* op = "CreateZip";
  std::error_code ec;
  if (sourceFilePath.empty() || !fs::is_directory(sourceFilePath, ec)) {
    Fail(op, "no folder " + sourceFilePath);
    return false;
  }
  // The final slash belongs to the prefix that is cut off: with "/data/src/", the file
  // "/data/src/a/b.txt" is stored as "a/b.txt" rather than "/a/b.txt".
  rootPath = sourceFilePath.back() == '/' ? sourceFilePath : sourceFilePath + "/";
  // libzip writes the archive to a temporary file beside the destination and
  // renames it over the destination when closing succeeds.
  int zerr = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip_open(destinationZipFilePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr));
  if (!archive) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    Fail(op, "cannot create " + destinationZipFilePath + " (" + zip_error_strerror(&e) + ")");
    zip_error_fini(&e);
    return false;
  }
  std::string error;
  if (!CreateZipFiles(rootPath, archive.get(), error)) {
    Fail(op, error);
    return false;
  }
  // Also reached by a tree of nothing but empty folders. The open archive is discarded on return,
  // which does not touch the file just written.
  if (zip_get_num_entries(archive.get(), 0) == 0) {
    if (WriteEmptyArchive(destinationZipFilePath, error)) return true;
    Fail(op, error);
    return false;
  }
  // The sources are read here, so a file that became unreadable fails at this point. A failed
  // close leaves the archive open for the closer to discard, while a successful one frees it,
  // hence the release below.
  if (zip_close(archive.get()) != 0) {
    Fail(op, "cannot write " + destinationZipFilePath + " (" + zip_strerror(archive.get()) + ")");
    return false;
  }
  archive.release();
  return true;
}

bool ZipHelper::UnzipFile(const std::string& srcDirPath, const std::string& destDirPath, uint64_t maxUnpackedSize) {
  const char* op = "UnzipFile";
  std::error_code ec;
  // Entry names are appended to the folder, which therefore ends in a separator.
  fs::path dest = destDirPath.empty() || destDirPath.back() == '/' ? destDirPath : destDirPath + "/";
  if (dest.empty()) {
    Fail(op, "no destination folder");
    return false;
  }
  fs::create_directories(dest, ec);
  // Overwrites ec, but fails in turn when the folder could not be made, so one test covers both
  // calls. The root's own links must be resolved for the comparisons in IsInside.
  fs::path root = fs::canonical(dest, ec);
  if (ec) {
    Fail(op, "cannot create " + dest.string() + " (" + ec.message() + ")");
    return false;
  }

  int zerr = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(srcDirPath.c_str(), ZIP_RDONLY, &zerr));
  if (!archive) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    Fail(op, "cannot open " + srcDirPath + " (" + zip_error_strerror(&e) + ")");
    zip_error_fini(&e);
    return false;
  }

  // Check every entry before anything is written.
  std::vector<Entry> entries;
  // Resolving a path costs file system calls, so entries that share a folder share one answer.
  std::unordered_map<std::string, bool> folderInside;  // by lexical folder path
  uint64_t total = 0;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      Fail(op, srcDirPath + " is damaged (" + zip_strerror(archive.get()) + ")");
      return false;
    }
    std::string name = st.name;
    std::optional<fs::path> rel = RelativeTarget(name);
    bool isFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    // A file entry such as "a/.." ends up as ".", the destination itself, and is refused; a folder
    // entry "./" is accepted.
    if (!rel || (!isFolder && *rel == ".")) {
      Fail(op, "entry \"" + name + "\" lies outside " + dest.string());
      return false;
    }
    fs::path target = root / *rel;
    fs::path folder = isFolder ? target : target.parent_path();
    auto [it, fresh] = folderInside.try_emplace(folder.string(), false);
    // Resolves links in the part of the path that exists. If "l" in the destination links to /etc,
    // the entry "l/x" has the folder /etc and is refused.
    if (fresh) it->second = IsInside(fs::weakly_canonical(folder, ec), root) && !ec;
    bool inside = it->second;
    // The folder test does not cover a link at the file's own place, so its goal is checked
    // separately.
    if (inside && !isFolder && fs::is_symlink(fs::symlink_status(target, ec)))
      inside = IsInside(fs::weakly_canonical(target, ec), root) && !ec;
    if (!inside) {
      Fail(op, "entry \"" + name + "\" leads outside " + dest.string() + " through a link");
      return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      Fail(op, "entry \"" + name + "\" is encrypted");
      return false;
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
      Fail(op, "entry \"" + name + "\" uses an unsupported compression method");
      return false;
    }
    zip_uint64_t size = isFolder ? 0 : st.size;
    // Caps the sum at the largest 64-bit number. Without this, huge declared sizes could wrap
    // round to a small total and pass the bound.
    if (size > UINT64_MAX - total) size = UINT64_MAX - total;
    total += size;
    entries.push_back({static_cast<zip_uint64_t>(i), target, isFolder, size});
  }
  // If the free space can't be read and no maximum is given, nothing limits the total.
  fs::space_info space = fs::space(root, ec);
  uint64_t bound = ec ? UINT64_MAX : space.available;
  if (maxUnpackedSize && maxUnpackedSize < bound) bound = maxUnpackedSize;
  if (total > bound) {
    Fail(op, srcDirPath + " unpacks to " + Engine::Format::UInt(total) + " bytes, more than the " +
                 Engine::Format::UInt(bound) + " allowed");
    return false;
  }

  std::unordered_set<std::string> madeFolders;
  std::vector<char> buffer(kCopyBuffer);
  std::string error;
  for (const Entry& e : entries) {
    fs::path folder = e.isFolder ? e.target : e.target.parent_path();
    // Archives may list files without their folders, so parents are made here, one time per
    // distinct path.
    if (madeFolders.insert(folder.string()).second) {
      fs::create_directories(folder, ec);
      if (ec) {
        Fail(op, "cannot create " + folder.string() + " (" + ec.message() + ")");
        return false;
      }
    }
    // Entries are written in archive order and the first failure ends the run; files written
    // before it stay in the destination.
    if (!e.isFolder && !WriteEntry(archive.get(), e, buffer, error)) {
      Fail(op, error);
      return false;
    }
  }
  return true;
}
