// The engine manifest (the asset "AssetBundleManifest" of the package "AssetBundle"):
// parsed from the bytes, then every query asked of every package it lists.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetBundleManifest.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto manifest = Engine::AssetBundleManifest::Parse(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!manifest) return 0;
  for (const std::string& name : manifest->GetAllAssetBundles()) {
    manifest->GetDirectDependencies(name);
    manifest->GetAllDependencies(name);
    manifest->GetAssetBundleHash(name).ToString();
  }
  manifest->GetAllDependencies("");
  return 0;
}
