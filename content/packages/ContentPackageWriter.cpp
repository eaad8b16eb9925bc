/*
 * Builds one package archive: Write sorts the assets, collects the index that maps lower-case
 * paths to original ones and scene names to paths, then adds the assets and last the index to a
 * libzip archive. libzip reads the sources during zip_close, so the source files and byte buffers
 * must stay unchanged until Write returns.
 */
#include "content/packages/ContentPackageWriter.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "content/paths/ContentPath.h"

namespace Arbo {

namespace {

constexpr const char* kIndexEntry = "__package.json";
// 1980-01-01 00:00, the first day a ZIP date can hold.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kDosTime = 0;
// A plain file readable by all, whatever mode the source file had: libzip
// would otherwise copy the source's mode, so a checkout made under another
// umask would pack to other bytes.
constexpr zip_uint32_t kUnixAttributes = (0100644u) << 16;

// Frees an archive that was not closed, writing nothing; the early returns in Write rely on it.
struct Discard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

std::string ZipError(zip_t* archive) { return zip_error_strerror(zip_get_error(archive)); }

}  // namespace

// The length test keeps a path that is just ".scene" from counting as a scene.
bool ContentPackageWriter::IsScene(const std::string& assetPath) {
  const std::string lower = ContentPath::ToLower(assetPath);
  return lower.size() > 6 && lower.compare(lower.size() - 6, 6, ".scene") == 0;
}

// Only the last extension goes: "Assets/Maps/Hall.v2.scene" gives "Hall.v2".
std::string ContentPackageWriter::SceneName(const std::string& assetPath) {
  const size_t slash = assetPath.rfind('/');
  std::string file = slash == std::string::npos ? assetPath : assetPath.substr(slash + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

bool ContentPackageWriter::Write(const std::string& path, const std::string& name, std::vector<Asset> assets,
                                 std::string& error) {
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) {
    return ContentPath::ToLower(a.original) < ContentPath::ToLower(b.original);
  });
  nlohmann::ordered_json index = {{"name", name},
                                  {"assets", nlohmann::ordered_json::object()},
                                  {"scenes", nlohmann::ordered_json::object()}};
  std::unordered_set<std::string> seen;
  for (const Asset& asset : assets) {
    const std::string lower = ContentPath::ToLower(asset.original);
    // "Assets/A.png" and "Assets/a.png" would become one entry name and one index key, so the
    // second is refused.
    if (!seen.insert(lower).second) {
      error = "package \"" + name + "\": two assets are named \"" + lower + "\" in lower case";
      return false;
    }
    index["assets"][lower] = asset.original;
    // The index holds one path for a scene name, so scene names must be unique in the package;
    // ContentPacker refuses duplicates before it calls Write.
    if (IsScene(asset.original)) index["scenes"][SceneName(asset.original)] = lower;
  }
  // Kept alive until the archive is closed: libzip reads buffers then.
  const std::string indexText = index.dump();

  int code = 0;
  std::unique_ptr<zip_t, Discard> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) {
    zip_error_t zerror;
    zip_error_init_with_code(&zerror, code);
    error = "cannot create " + path + ": " + zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    return false;
  }
  auto add = [&](const std::string& entry, zip_source_t* source) {
    if (!source) {
      error = "cannot read the data of " + entry + ": " + ZipError(archive.get());
      return false;
    }
    zip_int64_t at = zip_file_add(archive.get(), entry.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (at < 0) {
      // libzip takes over the source when the add succeeds; after a failed add it still belongs to
      // the caller.
      zip_source_free(source);
      error = "cannot add " + entry + ": " + ZipError(archive.get());
      return false;
    }
    const auto idx = static_cast<zip_uint64_t>(at);
    // No extra fields either: they would carry times, owners and groups.
    if (zip_set_file_compression(archive.get(), idx, ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_dostime(archive.get(), idx, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(archive.get(), idx, 0, ZIP_OPSYS_UNIX, kUnixAttributes) != 0 ||
        zip_file_extra_field_delete(archive.get(), idx, ZIP_EXTRA_FIELD_ALL, ZIP_FL_LOCAL | ZIP_FL_CENTRAL) != 0) {
      error = "cannot set up " + entry + ": " + ZipError(archive.get());
      return false;
    }
    return true;
  };
  for (const Asset& asset : assets) {
    // The buffer is not copied, and the 0 after its size tells libzip not to free it. For a file,
    // 0 and -1 mean from the start to the end.
    zip_source_t* source =
        asset.bytes ? zip_source_buffer(archive.get(), asset.bytes->data(), asset.bytes->size(), 0)
                    : zip_source_file(archive.get(), asset.sourceFile.c_str(), 0, -1);
    if (!add(ContentPath::ToLower(asset.original), source)) return false;
  }
  if (!add(kIndexEntry, zip_source_buffer(archive.get(), indexText.data(), indexText.size(), 0))) return false;
  // A failed close leaves the archive open, and Discard frees it. A successful one has freed it
  // already, so the pointer must be released or it would be freed twice.
  if (zip_close(archive.get()) != 0) {
    error = "cannot write " + path + ": " + ZipError(archive.get());
    return false;
  }
  archive.release();  // closed
  return true;
}

}  // namespace Arbo
