/*
 * Parses the JSON list of a game's packages and answers questions about their dependencies and
 * hashes. Parse checks the whole document and either returns a complete manifest or logs one
 * reason and returns none. Packages go into a vector in file order, and mIndex maps each name to
 * its position there. The getters go through that index and return copies, with an empty answer
 * for an unknown name.
 */
#include "engine/assets/AssetBundleManifest.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/OrderedJson.h"

namespace Engine {
namespace {

using nlohmann::ordered_json;

// A list of names; anything else is a fault of the file.
bool ReadNames(const ordered_json& package, const char* key, std::vector<std::string>& out, std::string& why) {
  // A missing key is allowed and leaves out as it was. A bad item fails after earlier names were
  // added, so the caller must discard the package, as Parse does.
  auto it = package.find(key);
  if (it == package.end()) return true;
  if (!it->is_array()) {
    why = std::string("\"") + key + "\" must be a list of names";
    return false;
  }
  for (auto& item : *it) {
    if (!item.is_string()) {
      why = std::string("\"") + key + "\" must be a list of names";
      return false;
    }
    out.push_back(item.get<std::string>());
  }
  return true;
}

}  // namespace

const TypeInfo& AssetBundleManifest::StaticType() {
  static const TypeInfo& t = TypeBuilder<AssetBundleManifest>("AssetBundleManifest").Done();
  return t;
}

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(const std::vector<uint8_t>& bytes,
                                                                const std::string& source) {
  // Returns a null pointer, so that each check can log and leave Parse in one statement.
  auto fail = [&source](const std::string& why) {
    Log::Error("Cannot read \"" + Log::Quote(source) + "\": " + Log::Quote(why));
    return nullptr;
  };
  ordered_json doc;
  try {
    doc = ParseOrderedJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const ordered_json::exception& e) {
    return fail(e.what());
  }
  // For a document that is not an object, end() stands for "not found", so the next test covers
  // both cases.
  auto packages = doc.is_object() ? doc.find("packages") : doc.end();
  if (packages == doc.end() || !packages->is_object())
    return fail("a manifest must be {\"packages\": {name: {...}}}");
  auto manifest = std::make_shared<AssetBundleManifest>();
  manifest->SetName("AssetBundleManifest");
  for (auto& [name, record] : packages->items()) {
    // One faulty package rejects the whole manifest; the packages read before it are dropped too.
    if (!record.is_object()) return fail("package \"" + name + "\" must be an object");
    Package package;
    package.name = name;
    std::string why;
    if (!ReadNames(record, "dependencies", package.dependencies, why) ||
        !ReadNames(record, "allDependencies", package.allDependencies, why))
      return fail("package \"" + name + "\": " + why);
    // Without a "hash" key the package keeps its default hash, the same answer an unlisted package
    // gets.
    if (auto hash = record.find("hash"); hash != record.end())
      if (!hash->is_string() || !Hash128::TryParse(hash->get<std::string>(), package.hash))
        return fail("package \"" + name + "\": \"hash\" must be 32 hex digits");
    // Taken before the push_back, so the size is the position the package is about to get: 0 for
    // the first, 1 for the second. Positions stay right when the vector grows, where pointers
    // would not.
    manifest->mIndex[name] = manifest->mPackages.size();
    manifest->mPackages.push_back(std::move(package));
  }
  return manifest;
}

// The pointer leads into mPackages and is good only while the manifest lives.
const AssetBundleManifest::Package* AssetBundleManifest::Find(const std::string& name) const {
  auto it = mIndex.find(name);
  return it == mIndex.end() ? nullptr : &mPackages[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  names.reserve(mPackages.size());
  for (auto& p : mPackages) names.push_back(p.name);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& assetBundleName) const {
  const Package* p = Find(assetBundleName);
  return p ? p->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& assetBundleName) const {
  // Answered as the file lists it, not worked out from the direct dependencies.
  const Package* p = Find(assetBundleName);
  return p ? p->allDependencies : std::vector<std::string>{};
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const std::string& assetBundleName) const {
  const Package* p = Find(assetBundleName);
  return p ? p->hash : Hash128();
}

}  // namespace Engine
