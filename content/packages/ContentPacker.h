#pragma once
// The content packer behind "arbo pack": builds a game's content folder from a
// source tree and a packing list (docs/formats.md, "Packing list").
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "content/paths/JsonRecord.h"

namespace Arbo {

// The packing list as written; ContentPacker checks it.
struct PackingList {
  struct Package {
    std::optional<std::string> name;
    JsonRecord::List<std::string> assets;
    JsonRecord::List<std::string> dependencies = std::vector<std::string>{};
    bool compress = false;
    int32_t loadOrder = 255;
    bool embedded = false;

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("name", &Package::name), Field("assets", &Package::assets),
                             Field("dependencies", &Package::dependencies), Field("compress", &Package::compress),
                             Field("loadOrder", &Package::loadOrder), Field("embedded", &Package::embedded));
    }
  };
  struct Group {
    std::optional<std::string> name;
    JsonRecord::List<std::string> assets;

    static auto JsonFields() {
      using JsonRecord::Field;
      return std::make_tuple(Field("name", &Group::name), Field("assets", &Group::assets));
    }
  };

  std::optional<std::string> game;
  uint32_t version = 0;
  JsonRecord::List<std::shared_ptr<Package>> packages;
  JsonRecord::List<std::shared_ptr<Group>> groups = std::vector<std::shared_ptr<Group>>{};

  static auto JsonFields() {
    using JsonRecord::Field;
    return std::make_tuple(Field("game", &PackingList::game), Field("version", &PackingList::version),
                           Field("packages", &PackingList::packages), Field("groups", &PackingList::groups));
  }
};

class ContentPacker {
 public:
  // Packs srcDir into outDir as listFile says (empty: srcDir + "/pack.json").
  // outDir is built beside itself and then put in place in one step; an
  // existing outDir is replaced only when it is empty or an earlier output
  // (it holds "ResourcesManifest.cfg"). False with "arbo pack: " error logs;
  // outDir is then left as it was.
  static bool Pack(const std::string& srcDir, const std::string& outDir, const std::string& listFile = "");
};

// The same, as the tests and the CLI call it.
inline bool PackContent(const std::string& srcDir, const std::string& outDir, const std::string& listFile = "") {
  return ContentPacker::Pack(srcDir, outDir, listFile);
}

}  // namespace Arbo
