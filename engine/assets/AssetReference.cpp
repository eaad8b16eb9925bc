/*
 * Finds the asset a path refers to, for a wanted type. Resolve first looks for that type itself,
 * then for the one type registered as convertible to it, and converts what it finds. Each search
 * goes through ResolveExactly: the given package, the other loaded packages, then the resources.
 * AddConversion must run before the first Resolve that relies on it.
 */
#include "engine/assets/AssetReference.h"

#include <map>
#include <utility>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Resources.h"

namespace Engine {

std::shared_ptr<Object> AssetReference::FromPackage(AssetBundle& bundle, const std::string& path,
                                                    const TypeInfo& type) {
  // Leaves before LoadAsset, which would log an error for an unloaded package; here the search
  // simply moves on.
  if (bundle.isUnloaded()) return nullptr;
  auto atPath = [&](const std::string& name) -> std::shared_ptr<Object> {
    const PackageArchive::Entry* entry = bundle.archive()->Find(name);
    // The archive also answers unique file names; a reference names a full path.
    if (!entry || entry->path != PackageArchive::Lower(name)) return nullptr;
    return bundle.LoadAsset(entry->path, type);
  };
  // The path as written wins over the file names that Resources proposes for it and the type.
  if (auto asset = atPath(path)) return asset;
  for (auto& file : Resources::CandidateFiles(path, type))
    if (auto asset = atPath(file)) return asset;
  return nullptr;
}

namespace {

struct Converter {
  const TypeInfo* from;
  AssetReference::Conversion convert;
};
std::map<const TypeInfo*, Converter>& Conversions() {
  // Made on first use, so conversions can be registered while other static objects are still being
  // set up.
  static std::map<const TypeInfo*, Converter> conversions;
  return conversions;
}

}  // namespace

void AssetReference::AddConversion(const TypeInfo& to, const TypeInfo& from, Conversion convert) {
  // One conversion per target type: a later call for the same type replaces the earlier one. Both
  // types are kept by address.
  Conversions()[&to] = Converter{&from, std::move(convert)};
}

std::shared_ptr<Object> AssetReference::Resolve(const std::string& path, const TypeInfo& type,
                                                const std::shared_ptr<AssetBundle>& package) {
  if (auto asset = ResolveExactly(path, type, package)) return asset;
  auto it = Conversions().find(&type);
  if (it == Conversions().end()) return nullptr;
  // A single step: the source must be found as its own type, so conversions do not chain.
  auto source = ResolveExactly(path, *it->second.from, package);
  return source ? it->second.convert(source) : nullptr;
}

std::shared_ptr<Object> AssetReference::ResolveExactly(const std::string& path, const TypeInfo& type,
                                                       const std::shared_ptr<AssetBundle>& package) {
  // Without a package the loaded packages are not searched at all, only the resources.
  if (package) {
    if (auto asset = FromPackage(*package, path, type)) return asset;
    // Packages it depends on are loaded before it; any loaded package may hold them.
    for (auto& other : AssetBundle::GetAllLoadedAssetBundles())
      if (other != package)
        if (auto asset = FromPackage(*other, path, type)) return asset;
  }
  return Resources::Load(path, type);
}

// Describes the search order of ResolveExactly in words; the two must change together.
std::string AssetReference::Searched(const AssetBundle* package) {
  if (!package) return "in the resources";
  return "in the package \"" + package->name() + "\", the other loaded packages or the resources";
}

}  // namespace Engine
