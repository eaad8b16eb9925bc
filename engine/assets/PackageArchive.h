#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct zip;

namespace Engine {

// The ZIP of a content package and its index (docs/formats.md, "Content package").
// Opening and reading work on any thread: one mutex serialises the libzip handle,
// which is not thread-safe. AssetBundle is the engine object on top of it.
class PackageArchive {
 public:
  struct Entry {
    std::string path;      // lower case, as stored in the ZIP
    std::string original;  // as the package lists it, case kept
    uint64_t index = 0;    // in the ZIP
    uint64_t size = 0;
    bool stored = false;   // uncompressed: read as is
  };
  struct SceneEntry {
    std::string name;  // the scene file's stem, case kept
    Entry entry;
  };

  // None with the reason in error (nothing logged) when the file or bytes are not a
  // readable content package.
  static std::shared_ptr<PackageArchive> OpenFile(const std::string& file, std::string& error);
  static std::shared_ptr<PackageArchive> OpenMemory(std::vector<uint8_t> bytes, std::string& error);
  ~PackageArchive();
  PackageArchive(const PackageArchive&) = delete;
  PackageArchive& operator=(const PackageArchive&) = delete;

  const std::string& name() const { return mName; }
  const std::vector<Entry>& assets() const { return mAssets; }
  const std::vector<SceneEntry>& scenes() const { return mScenes; }

  // An asset by its full path in any case, or by its file name or file name without
  // extension (any case) when only one asset has it. Null when none matches.
  const Entry* Find(const std::string& name) const;
  // A scene by its name (case kept) or its full path in any case.
  const SceneEntry* FindScene(const std::string& nameOrPath) const;

  // No entry larger than this is read (1 GiB): far above any asset, far below what a
  // damaged or hostile size field can claim.
  static constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;

  // The entry's bytes; false with the reason once closed, when the ZIP is damaged or
  // when the entry declares more than kMaxEntryBytes. Memory grows with the bytes
  // really read, never to a declared size up front.
  bool Read(const Entry& entry, std::vector<uint8_t>& out, std::string& error) const;
  // Releases the ZIP; later reads fail.
  void Close();
  bool isClosed() const;

  static std::string Lower(const std::string& text);

 private:
  PackageArchive() = default;
  bool Index(std::string& error);
  bool ReadLocked(uint64_t index, uint64_t size, bool raw, std::vector<uint8_t>& out, std::string& error) const;

  mutable std::mutex mMutex;
  zip* mZip = nullptr;
  std::vector<uint8_t> mBytes;  // the package itself when opened from memory
  std::string mName;
  std::vector<Entry> mAssets;
  std::vector<SceneEntry> mScenes;
  std::map<std::string, size_t, std::less<>> mByPath;
  std::map<std::string, size_t, std::less<>> mByShortName;  // kAmbiguous when shared
};

}  // namespace Engine
