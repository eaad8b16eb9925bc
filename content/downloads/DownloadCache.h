#pragma once
// "DownloadCache.cfg": the packages that finished downloading during an update
// that did not complete, so that the next attempt can skip them.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

struct DownloadCacheData {
  struct AssetBundle {
    std::optional<std::string> AssetBundleName;
    // The package's content hash from the new engine manifest, 32 hexadecimal digits.
    std::optional<std::string> Hash;

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("AssetBundleName", &AssetBundle::AssetBundleName), Field("Hash", &AssetBundle::Hash));
    }
  };

  JsonRecord::Table<AssetBundle> AssetBundles = OrderedTable<std::shared_ptr<AssetBundle>>{};

  static auto JsonFields() { return std::make_tuple(JsonRecord::Field("AssetBundles", &DownloadCacheData::AssetBundles)); }
};

class DownloadCache {
 public:
  std::shared_ptr<DownloadCacheData> Data = std::make_shared<DownloadCacheData>();

  // True when the file was read; otherwise Data keeps what it held.
  bool Load(const std::string& file_name);
  bool Save(const std::string& file_name) const;
  bool HasData() const;
  bool IsExist(const std::string& assetbundle) const;
  std::optional<std::string> GetHash(const std::string& assetbundle) const;

 private:
  std::shared_ptr<DownloadCacheData::AssetBundle> Entry(const std::string& assetbundle) const;
};
