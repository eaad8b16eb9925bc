/*
 * Opens a zip package from a file or from memory, builds lookup tables from its index entry and
 * its file names, and reads the bytes of entries on request. OpenFile and OpenMemory both end in
 * Index, which checks the index and fills the tables before the archive is handed out. Find and
 * FindScene search those tables without touching the zip handle, while Read, Close and isClosed
 * take the mutex that guards it. After Close, lookups still answer but Read fails.
 */
#include "engine/assets/PackageArchive.h"

#include <zip.h>

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"

namespace Engine {
namespace {

using nlohmann::json;

constexpr size_t kAmbiguous = std::numeric_limits<size_t>::max();
constexpr const char* kIndexEntry = "__package.json";

std::string ZipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  // Only the last extension goes: "a.tar.gz" gives "a.tar". A name that starts with its only dot,
  // such as ".config", stays whole.
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

void AddShortName(std::map<std::string, size_t, std::less<>>& names, const std::string& key, size_t asset) {
  auto [it, fresh] = names.emplace(key, asset);
  // kAmbiguous differs from every real index, so a name once marked stays marked when a third
  // asset brings it.
  if (!fresh && it->second != asset) it->second = kAmbiguous;
}

// A member that, when present, must be an object of texts.
bool TextTable(const json& doc, const char* key, const json*& out, std::string& error) {
  auto it = doc.find(key);
  out = nullptr;
  if (it == doc.end()) return true;
  if (!it->is_object() || !std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_string(); })) {
    error = std::string(kIndexEntry) + ": \"" + key + "\" must map names to texts";
    return false;
  }
  out = &*it;
  return true;
}

}  // namespace

std::string PackageArchive::Lower(const std::string& text) {
  std::string out = text;
  // Only ASCII letters change, so the bytes of a UTF-8 name outside ASCII stay as they are and the
  // locale plays no part.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::shared_ptr<PackageArchive> PackageArchive::OpenFile(const std::string& file, std::string& error) {
  std::shared_ptr<PackageArchive> archive(new PackageArchive());
  int code = 0;
  archive->mZip = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!archive->mZip) {
    error = ZipError(code);
    return nullptr;
  }
  if (!archive->Index(error)) return nullptr;
  return archive;
}

std::shared_ptr<PackageArchive> PackageArchive::OpenMemory(std::vector<uint8_t> bytes, std::string& error) {
  std::shared_ptr<PackageArchive> archive(new PackageArchive());
  // libzip reads straight from this buffer and does not own it (the 0 below), so the archive must
  // hold the bytes for as long as mZip is open.
  archive->mBytes = std::move(bytes);
  zip_error_t zerror;
  zip_error_init(&zerror);
  zip_source_t* source = zip_source_buffer_create(archive->mBytes.data(), archive->mBytes.size(), 0, &zerror);
  if (source) {
    archive->mZip = zip_open_from_source(source, ZIP_RDONLY, &zerror);
    // A failed open leaves the source with the caller; after a successful one it belongs to mZip.
    if (!archive->mZip) zip_source_free(source);
  }
  if (!archive->mZip) {
    error = zip_error_strerror(&zerror);
    zip_error_fini(&zerror);
    return nullptr;
  }
  zip_error_fini(&zerror);
  if (!archive->Index(error)) return nullptr;
  return archive;
}

PackageArchive::~PackageArchive() { Close(); }

void PackageArchive::Close() {
  // Read holds the same mutex, so closing waits for a read in progress and later reads find mZip
  // null.
  std::lock_guard<std::mutex> lock(mMutex);
  // zip_discard closes without writing. The null set next makes a second call, such as the
  // destructor's after an earlier Close, do nothing.
  if (mZip) zip_discard(mZip);
  mZip = nullptr;
}

bool PackageArchive::isClosed() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mZip == nullptr;
}

// Called once while opening, before the archive is shared.
bool PackageArchive::Index(std::string& error) {
  zip_int64_t indexAt = zip_name_locate(mZip, kIndexEntry, 0);
  if (indexAt < 0) {
    error = std::string("it has no ") + kIndexEntry;
    return false;
  }
  zip_stat_t st;
  std::vector<uint8_t> text;
  if (zip_stat_index(mZip, static_cast<zip_uint64_t>(indexAt), 0, &st) != 0 ||
      !ReadLocked(static_cast<uint64_t>(indexAt), st.size, false, text, error))
    return false;
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    error = std::string(kIndexEntry) + ": " + e.what();
    return false;
  }
  // end() stands for a document that is no object as well, so one test covers a wrong top level
  // and a missing name.
  auto name = doc.is_object() ? doc.find("name") : doc.end();
  if (name == doc.end() || !name->is_string() || name->get<std::string>().empty()) {
    error = std::string(kIndexEntry) + " must be an object with a \"name\"";
    return false;
  }
  mName = name->get<std::string>();
  const json* originals = nullptr;
  const json* scenes = nullptr;
  if (!TextTable(doc, "assets", originals, error) || !TextTable(doc, "scenes", scenes, error)) return false;

  // Every file entry but the index is content; the index gives the original names.
  std::map<std::string, Entry> entries;
  zip_int64_t count = zip_get_num_entries(mZip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (zip_stat_index(mZip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
    std::string stored = st.name;
    if (stored.empty() || stored.back() == '/' || stored == kIndexEntry) continue;
    Entry entry;
    // Paths are keyed in lower case. The keys of the "assets" table are looked up as written, so
    // they must be lower case already.
    entry.path = Lower(stored);
    entry.index = static_cast<uint64_t>(i);
    entry.size = st.size;
    // True only for bytes that lie in the archive exactly as they are used; ReadLocked may then
    // take the quicker windows.
    entry.stored = st.comp_method == ZIP_CM_STORE && st.encryption_method == ZIP_EM_NONE && st.comp_size == st.size;
    entry.original = stored;
    if (originals)
      if (auto original = originals->find(entry.path); original != originals->end())
        entry.original = original->get<std::string>();
    // Two names that differ only in case, "A.png" and "a.png", would share one key, so the package
    // is refused.
    if (!entries.emplace(entry.path, entry).second) {
      error = "two entries are named \"" + entry.path + "\" in some case";
      return false;
    }
  }
  if (originals)
    for (auto& [path, original] : originals->items())
      if (!entries.count(path)) {
        error = std::string(kIndexEntry) + " lists \"" + path + "\", which the package lacks";
        return false;
      }
  if (scenes)
    for (auto& [sceneName, path] : scenes->items()) {
      auto it = entries.find(Lower(path.get<std::string>()));
      if (it == entries.end()) {
        error = "scene \"" + sceneName + "\" names \"" + path.get<std::string>() + "\", which the package lacks";
        return false;
      }
      mScenes.push_back({sceneName, it->second});
    }
  // Scene files are not assets, whether or not the index lists them among the assets.
  for (auto& scene : mScenes) entries.erase(scene.entry.path);

  mAssets.reserve(entries.size());
  // The map yields the paths sorted, and each asset's position becomes its index in both name
  // maps. "ui/star.png" is entered under its full path and as "star.png" and "star"; if
  // "fx/star.wav" exists too, "star" becomes ambiguous while both file names still work.
  for (auto& [path, entry] : entries) {
    size_t at = mAssets.size();
    mByPath.emplace(path, at);
    std::string fileName = FileName(path);
    AddShortName(mByShortName, fileName, at);
    if (Stem(fileName) != fileName) AddShortName(mByShortName, Stem(fileName), at);
    mAssets.push_back(std::move(entry));
  }
  return true;
}

const PackageArchive::Entry* PackageArchive::Find(const std::string& name) const {
  std::string lower = Lower(name);
  // The full path comes first, so a file at the top level is found even when its name is ambiguous
  // among folders.
  if (auto it = mByPath.find(lower); it != mByPath.end()) return &mAssets[it->second];
  if (auto it = mByShortName.find(lower); it != mByShortName.end() && it->second != kAmbiguous)
    return &mAssets[it->second];
  return nullptr;
}

const PackageArchive::SceneEntry* PackageArchive::FindScene(const std::string& nameOrPath) const {
  // Scene names must match in case; paths, tried only when no name fits, need not.
  for (auto& scene : mScenes)
    if (scene.name == nameOrPath) return &scene;
  std::string lower = Lower(nameOrPath);
  for (auto& scene : mScenes)
    if (scene.entry.path == lower) return &scene;
  return nullptr;
}

bool PackageArchive::Read(const Entry& entry, std::vector<uint8_t>& out, std::string& error) const {
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mZip) {
    error = "the package is unloaded";
    return false;
  }
  return ReadLocked(entry.index, entry.size, entry.stored, out, error);
}

namespace {

// The bytes an entry declares are taken on trust only this far before they arrive.
constexpr uint64_t kFirstPiece = uint64_t{4} << 20;

// Appends up to size bytes from read(buffer, room) -> bytes read (0 at the end, < 0 on
// an error) to out. out grows as bytes arrive, never by more than it holds, so an entry
// that declares gigabytes costs only what it really holds. The count appended.
template <class ReadFn>
int64_t Append(std::vector<uint8_t>& out, uint64_t size, const ReadFn& read) {
  const size_t begin = out.size();
  size_t have = begin;
  const size_t end = begin + static_cast<size_t>(size);
  out.resize(begin + static_cast<size_t>(std::min(size, kFirstPiece)));
  while (have < end) {
    // Doubles what has arrived: an entry of 10 MiB gets room for 4, then 8, then 10 MiB. have is
    // past begin here, because the first piece is never empty while the loop runs.
    if (have == out.size()) out.resize(std::min(end, begin + 2 * (have - begin)));
    const zip_int64_t n = read(out.data() + have, out.size() - have);
    if (n < 0) {
      out.resize(have);
      return -1;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  out.resize(have);
  return static_cast<int64_t>(have - begin);
}

// Appends [start, start + size) of an entry, read through a window of the archive.
bool ReadWindow(zip_t* archive, uint64_t index, uint64_t start, uint64_t size, std::vector<uint8_t>& out,
                std::string& error) {
  zip_source_t* source = zip_source_zip(archive, archive, index, 0, start, static_cast<zip_int64_t>(size));
  if (!source || zip_source_open(source) < 0) {
    error = source ? zip_error_strerror(zip_source_error(source)) : zip_strerror(archive);
    if (source) zip_source_free(source);
    return false;
  }
  const int64_t read = Append(out, size, [&](uint8_t* to, size_t room) { return zip_source_read(source, to, room); });
  const bool whole = read >= 0 && static_cast<uint64_t>(read) == size;
  if (!whole) error = read < 0 ? zip_error_strerror(zip_source_error(source)) : "the entry holds less than its recorded size";
  zip_source_close(source);
  zip_source_free(source);
  return whole;
}

// Reads a whole entry, decompressing and checking its CRC.
bool ReadWhole(zip_t* archive, uint64_t index, uint64_t size, std::vector<uint8_t>& out, std::string& error) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) {
    error = zip_strerror(archive);
    return false;
  }
  const int64_t read = Append(out, size, [&](uint8_t* to, size_t room) { return zip_fread(file, to, room); });
  if (read < 0) {
    error = zip_file_strerror(file);
    zip_fclose(file);
    return false;
  }
  const uint64_t total = static_cast<uint64_t>(read);
  // The CRC is checked when the read reaches the end, so read once more.
  uint8_t extra = 0;
  // A tail of 1 means more data than recorded, 0 a proper end and a negative value a failed check,
  // whose libzip message is kept.
  zip_int64_t tail = total == size ? zip_fread(file, &extra, 1) : 0;
  if (tail < 0) error = zip_file_strerror(file);
  zip_fclose(file);
  if (tail > 0 || total != size) error = "the entry's size differs from its recorded size";
  return tail == 0 && total == size;
}

}  // namespace

bool PackageArchive::ReadLocked(uint64_t index, uint64_t size, bool raw, std::vector<uint8_t>& out,
                                std::string& error) const {
  // Cleared once here, since the two windows below append one after the other.
  out.clear();
  // Tested before anything is allocated.
  if (size > kMaxEntryBytes) {
    error = "the entry declares " + Format::UInt(size) + " bytes; the bound is " + Format::UInt(kMaxEntryBytes);
    return false;
  }
  try {
    // A stored entry is read as two windows: libzip checks the CRC only of whole-entry
    // reads, which costs several times the read itself. The package's own CRC (checked
    // when it is downloaded) covers these bytes.
    if (raw && size >= 2)
      return ReadWindow(mZip, index, 0, size - 1, out, error) && ReadWindow(mZip, index, size - 1, 1, out, error);
    // Compressed and encrypted entries come here, and stored ones of 0 or 1 byte, which cannot be
    // split into two windows that both hold something; a stored entry of 5 bytes is read as 4 and
    // 1.
    return ReadWhole(mZip, index, size, out, error);
  } catch (const std::bad_alloc&) {
    // Growing the buffer can fail; the caller then gets false and no partial bytes.
    out = {};
    error = "the entry is too large to load";
    return false;
  }
}

}  // namespace Engine
