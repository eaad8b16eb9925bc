#pragma once
// "ResourcesPackage.cfg": named groups of assets.
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "content/paths/JsonRecord.h"

struct ResourcesPackagesData {
  struct Package {
    std::optional<std::string> Name;
    JsonRecord::List<std::string> AssetList = std::vector<std::string>{};

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("Name", &Package::Name), Field("AssetList", &Package::AssetList));
    }
  };

  JsonRecord::Table<Package> Packages = OrderedTable<std::shared_ptr<Package>>{};

  static auto JsonFields() { return std::make_tuple(JsonRecord::Field("Packages", &ResourcesPackagesData::Packages)); }
};

class ResourcesPackages {
 public:
  std::shared_ptr<ResourcesPackagesData> Data = std::make_shared<ResourcesPackagesData>();

  // True when the file was read; otherwise Data keeps what it held.
  bool Load(const std::string& file_name);
  bool Save(const std::string& file_name) const;
  // The group; none when Data is none or the group is not listed.
  std::shared_ptr<ResourcesPackagesData::Package> Find(const std::string& name) const;
};
