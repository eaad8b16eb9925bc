// The content system's JSON records: every top-level record read from the text,
// written and read back (what is written must read back to the same text), and the
// ".cfg" readers and the local game state read from a file, with their lookups.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "content/hotfix/BackgroundResManager.h"
#include "content/packages/ContentPacker.h"
#include "content/downloads/DownloadCache.h"
#include "content/catalogue/LocalGameStateInfo.h"
#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "content/paths/SceneConfig.h"
#include "content/paths/SimpleJsonReader.h"
#include "content/paths/SimpleJsonWriter.h"
#include "content/catalogue/SummaryModel.h"
#include "content/paths/WebGLAssetBundleOrder.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Prints the record's name, the reason and the offending text, then aborts, so that a broken
// record ends the process as a crash. Being noreturn, it lets RoundTrip dereference what it has
// just checked.
[[noreturn]] void Fail(const char* record, const char* what, const std::string& text) {
  std::fprintf(stderr, "content_json: %s: %s\n%s\n", record, what, text.c_str());
  std::abort();
}

// Reads the text as R, writes it, reads that back and writes again. The two written texts are
// compared, not the input with the first one, because spacing, for example, may differ between an
// input and what the writer makes of it.
template <class R>
void RoundTrip(const char* name, const std::string& text) {
  std::shared_ptr<R> read = SimpleJsonReader::ReadFromString<R>(text);
  // Text that does not read as this record is an ordinary input, not a failure; the checks start
  // only once a read has succeeded.
  if (!read) return;
  std::optional<std::string> written, again;
  // Whatever was read holds valid UTF-8 and values of the fields' kinds.
  if (!SimpleJsonWriter::WriteToString(read, written)) Fail(name, "a record read cannot be written", text);
  std::shared_ptr<R> reread = SimpleJsonReader::ReadFromString<R>(*written);
  if (!reread) Fail(name, "a written record does not read back", *written);
  if (!SimpleJsonWriter::WriteToString(reread, again) || *again != *written)
    Fail(name, "a written record reads back as another", *written);
}

// Loads the file as a manifest and asks the lookups about the names the manifest itself lists, so
// that they reach existing entries and not just misses. The answers are dropped: only a crash or a
// sanitizer report counts here.
void Manifest(const std::string& path) {
  std::shared_ptr<ResourcesManifest> manifest = ResourcesManifest::Load(path);
  if (!manifest) return;
  manifest->CheckRawData("");
  for (int32_t order : {0, 1, 255}) {
    manifest->GetSameLoadOrderAssetBundles(order, false);
    manifest->GetSameLoadOrderAssetBundles(order, true);
  }
  const auto& raw = *manifest->RawData;
  if (raw.AssetBundles) {
    for (const auto& [name, package] : *raw.AssetBundles) {
      manifest->CheckRawData(name);
      manifest->GetAssetBundleSize(name);
      manifest->GetAssetBundleCrc(name);
      manifest->GetAssetBundleCompressSize(name);
      manifest->IsPermanent(name);
      // An entry can be listed with a null package, and a package can lack either list, so each
      // pointer is tested before it is followed.
      if (package && package->Assets)
        for (const std::string& asset : *package->Assets) manifest->GetAllAssetBundleName(asset);
      if (package && package->Scenes)
        for (const std::string& scene : *package->Scenes) manifest->GetAssetBundleNameByScene(scene);
      if (package) package->ToString();
    }
  }
  if (raw.Scenes) {
    for (const auto& [name, scene] : *raw.Scenes) {
      manifest->FindScene(name);
      manifest->GetAssetBundleNameBySceneLevelName(name);
    }
  }
}

// Gives the same file to four readers in turn. They are independent: one that refuses the file
// does not keep the next from trying it.
void CfgFiles(const std::string& path) {
  Manifest(path);
  ResourcesPackages packages;
  if (packages.Load(path) && packages.Data && packages.Data->Packages)
    for (const auto& [name, group] : *packages.Data->Packages) packages.Find(name);
  DownloadCache cache;
  if (cache.Load(path) && cache.HasData() && cache.Data->AssetBundles) {
    for (const auto& [name, entry] : *cache.Data->AssetBundles) {
      cache.IsExist(name);
      cache.GetHash(name);
    }
  }
  SceneConfig config;
  config.Load(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built from pointer and length, so NUL bytes inside the input stay part of the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  RoundTrip<ResourcesManifestRawData>("ResourcesManifestRawData", text);
  RoundTrip<ResourcesPackagesData>("ResourcesPackagesData", text);
  RoundTrip<DownloadCacheData>("DownloadCacheData", text);
  RoundTrip<SceneConfigData>("SceneConfigData", text);
  RoundTrip<WebGLAssetBundleOrder>("WebGLAssetBundleOrder", text);
  RoundTrip<MainApp::SummaryModel>("SummaryModel", text);
  RoundTrip<MainApp::LocalGameStateInfo>("LocalGameStateInfo", text);
  RoundTrip<TAVRO::BackgroundResManager::BGDTasks>("BGDTasks", text);
  RoundTrip<Arbo::PackingList>("PackingList", text);
  ResourcesManifest::LoadContent(text);

  CfgFiles(ArboFuzz::WriteScratch("content/ResourcesManifest.cfg", data, size));
  // The local game state is read from its place in the data folder, once per instance.
  ArboFuzz::WriteScratch("data/files/" + MainApp::LocalGameStateInfo::FILE_NAME, data, size);
  // Dropping the current instance first makes Load read the file just written; the second Release
  // keeps this input's state from staying loaded.
  MainApp::LocalGameStateInfo::Release();
  MainApp::LocalGameStateInfo::Load();
  MainApp::LocalGameStateInfo::Release();
  // The state file goes before the next input, while content/ResourcesManifest.cfg stays until the
  // next WriteScratch replaces it.
  ArboFuzz::RemoveScratch("data/files");
  return 0;
}
