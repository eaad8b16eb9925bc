/*
 * Opens content packages, registers them in one list per runtime and loads their assets and scenes
 * on demand. A synchronous load opens the archive and passes it through Loaded and FromArchive; an
 * asynchronous one opens it on a worker and posts the same step to the main thread. Asset loads
 * find the entry, try Held, then read, decode and Keep it, with weak pointers in mLoaded giving
 * repeated loads the same object. That map, mUnloaded and the package list have no lock, so worker
 * code must keep to the archive and Decode.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Engine {
namespace {

using Entry = PackageArchive::Entry;

// The entry that holds the engine manifest of a game's packages.
constexpr const char* kManifestEntry = "assetbundlemanifest";

// Names come from package and template files: control characters are escaped.
std::string Quoted(const std::string& text) { return "\"" + Log::Quote(text) + "\""; }

// "ui/icons/a.png" gives "a.png"; a path without a slash is returned whole.
std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The packages loaded in this runtime, and the one scene source that finds their
// scenes (installed with the first package).
class LoadedPackages final : public RuntimeService {
 public:
  explicit LoadedPackages(Runtime&) {
    SceneManager::AddSceneSource([this](const std::string& name) { return FindScene(name); });
  }
  static LoadedPackages& Get() { return Runtime::Get().Service<LoadedPackages>(); }

  // In load order, one per name, since FromArchive refuses a second. These strong references keep
  // a package alive until Unload takes it out.
  std::vector<std::shared_ptr<AssetBundle>> bundles;

 private:
  // The first package in load order that lists the scene wins; a default-made builder means that
  // none does.
  SceneBuilder FindScene(const std::string& name) const {
    for (auto& bundle : bundles) {
      const PackageArchive::SceneEntry* scene = bundle->archive()->FindScene(name);
      if (!scene) continue;
      // The builder reads the entry when the load runs; the package may be unloaded by then.
      return [archive = bundle->archive(), package = std::weak_ptr<AssetBundle>(bundle), entry = scene->entry,
              source = bundle->name() + ":" + scene->entry.path](Scene&) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!archive->Read(entry, bytes, error)) {
          Log::Error("Cannot read " + Quoted(source) + ": " + error);
          return false;
        }
        return Resources::BuildScene(bytes, source, package.lock());
      };
    }
    return {};
  }
};

}  // namespace

const TypeInfo& AssetBundle::StaticType() {
  static const TypeInfo& t = TypeBuilder<AssetBundle>("AssetBundle").Done();
  return t;
}

// The archive's name becomes the bundle's name, which FromArchive compares to refuse duplicates.
AssetBundle::AssetBundle(std::shared_ptr<PackageArchive> archive) : mArchive(std::move(archive)) {
  SetName(mArchive->name());
}

AssetBundle::~AssetBundle() = default;

// ---------------------------------------------------------------- loading packages

std::shared_ptr<AssetBundle> AssetBundle::FromArchive(std::shared_ptr<PackageArchive> archive, std::string& error) {
  // Main thread only: the name check and the push_back below must not be interleaved with another
  // load, or two packages of one name could both get in.
  auto& loaded = LoadedPackages::Get().bundles;
  for (auto& bundle : loaded)
    if (bundle->name() == archive->name()) {
      error = "The AssetBundle '" + Log::Quote(archive->name()) +
              "' can't be loaded because another AssetBundle with the same files is already loaded.";
      Log::Error(error);
      // The refused archive is closed at once, also for others who still share the pointer.
      archive->Close();
      return nullptr;
    }
  // The constructor is private, so make_shared cannot be used. The bundle must be owned by a
  // shared pointer before Unload, LoadAssetAsync or Keep ask for one to itself.
  std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(archive)));
  loaded.push_back(bundle);
  return bundle;
}

// Shared last step of the load forms. A null archive means that opening failed and error says why;
// a duplicate name is logged by FromArchive itself, so its text is dropped here.
std::shared_ptr<AssetBundle> AssetBundle::Loaded(std::shared_ptr<PackageArchive> archive, const std::string& error,
                                                 const std::string& source) {
  if (!archive) {
    Log::Error("Cannot load the content package " + Quoted(source) + ": " + error);
    return nullptr;
  }
  std::string refused;
  return FromArchive(std::move(archive), refused);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
  std::string error;
  auto archive = PackageArchive::OpenFile(path, error);
  return Loaded(std::move(archive), error, path);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes) {
  std::string error;
  auto archive = PackageArchive::OpenMemory(std::move(bytes), error);
  return Loaded(std::move(archive), error, "memory");
}

// Opens on a worker, registers on the main thread at the start of a later frame.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::OpenAsync(
    std::function<std::shared_ptr<PackageArchive>(std::string& error)> open, std::string source) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  // The job and the posted step both hold the request, so it completes even when the caller lets
  // go of it.
  BackgroundJobs::Get().Run(JobKind::Compute, [request, open = std::move(open), source = std::move(source)](
                                                  BackgroundJobs& jobs, const std::stop_token&) mutable {
    std::string error;
    std::shared_ptr<PackageArchive> archive = open(error);
    jobs.Post([request = std::move(request), archive = std::move(archive), error, source]() mutable {
      // Two jobs may open packages of the same name at once; the one posted second is refused
      // here. The result is set before Complete so that whoever sees the request finished also
      // finds the bundle.
      request->mAssetBundle = Loaded(std::move(archive), error, source);
      request->Complete();
    });
  });
  return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  return OpenAsync([path](std::string& error) { return PackageArchive::OpenFile(path, error); }, path);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
  // A std::function must be copyable, and copying this closure copies a pointer instead of the
  // whole package. The bytes are moved out when it runs, so it can open the package only once.
  auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  return OpenAsync([shared](std::string& error) { return PackageArchive::OpenMemory(std::move(*shared), error); },
                   "memory");
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  // Asking for the service needs a runtime. The list is returned as a copy, so a caller may unload
  // packages while walking it.
  if (!Runtime::Exists()) return {};
  return LoadedPackages::Get().bundles;
}

// ---------------------------------------------------------------- contents

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  names.reserve(mArchive->assets().size());
  for (auto& entry : mArchive->assets()) names.push_back(entry.path);
  return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> paths;
  for (auto& scene : mArchive->scenes()) paths.push_back(scene.entry.original);
  return paths;
}

bool AssetBundle::Contains(const std::string& name) const { return !mUnloaded && mArchive->Find(name); }

std::string AssetBundle::SourceOf(const Entry& entry) const { return mName + ":" + entry.path; }

// Answers by name alone, before any bytes are decoded. LoadAssetAsync uses it to choose the thread
// that calls Decode.
bool AssetBundle::DecodesOffMainThread(const Entry& entry) {
  return entry.path == kManifestEntry || Resources::CanDecodeOffMainThread(FileName(entry.path));
}

// Any thread: touches nothing of the bundle that changes after it is made.
std::shared_ptr<Asset> AssetBundle::Decode(const Entry& entry, std::vector<uint8_t> bytes) const {
  // Tested before the extension rules, since the manifest entry's name has no extension to go by.
  if (entry.path == kManifestEntry) return AssetBundleManifest::Parse(bytes, SourceOf(entry));
  // The asset is named as the package lists it; the kind goes by the lower-case extension.
  std::string fileName = FileName(entry.path), original = FileName(entry.original);
  // With path "ui/icon.png" and original "UI/Icon.PNG" the file name becomes "Icon.png": the stem
  // from the original, the extension from the path. When the two differ in more than case, or
  // there is no dot, the lower-case name stays.
  size_t dot = fileName.rfind('.');
  if (dot != std::string::npos && PackageArchive::Lower(original) == fileName)
    fileName = original.substr(0, dot) + fileName.substr(dot);
  return Resources::Decode(fileName, std::move(bytes), SourceOf(entry));
}

// None when the entry was never loaded or when its last holder has let go; the caller then reads
// it again.
std::shared_ptr<Asset> AssetBundle::Held(const Entry& entry) const {
  auto it = mLoaded.find(entry.path);
  return it == mLoaded.end() ? nullptr : it->second.lock();
}

// One object per entry while anyone holds it, even when two loads raced.
std::shared_ptr<Object> AssetBundle::Keep(const Entry& entry, std::shared_ptr<Asset> asset, const TypeInfo& type) {
  if (!asset) return nullptr;
  // Makes an empty slot on the first load of this entry; an expired one is filled again in the
  // same way.
  auto& slot = mLoaded[entry.path];
  if (auto held = slot.lock()) {
    // Another load finished first: its object is answered and the one just decoded is dropped, so
    // holders never see two objects for one entry.
    asset = held;
  } else {
    slot = asset;
    // Its asset references look in this package first.
    if (auto* made = dynamic_cast<GameObjectTemplate*>(asset.get())) made->SetPackage(weak_from_this());
  }
  // Tested after the slot is filled, so a load of the wrong type answers none, yet the object can
  // still be found while something else holds it.
  if (!asset->GetType().IsA(type)) return nullptr;
  return asset;
}

void AssetBundle::LogUnloaded(const std::string& asset) const {
  Log::Error("The AssetBundle '" + Log::Quote(mName) + "' is unloaded; cannot load " + Quoted(asset));
}

std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& name, const TypeInfo& type) {
  if (mUnloaded) {
    LogUnloaded(name);
    return nullptr;
  }
  const Entry* entry = mArchive->Find(name);
  if (!entry) return nullptr;
  // A held object of another type answers none without a new read, because the entry and not the
  // asked type decides what is decoded.
  if (auto held = Held(*entry)) return held->GetType().IsA(type) ? held : nullptr;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!mArchive->Read(*entry, bytes, error)) {
    Log::Error("Cannot read " + Quoted(SourceOf(*entry)) + ": " + error);
    return nullptr;
  }
  return Keep(*entry, Decode(*entry, std::move(bytes)), type);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name, const TypeInfo& type) {
  auto request = std::make_shared<AssetBundleRequest>();
  // A closed package skips the lookup, so it takes the same path below as a name that is not
  // found.
  const Entry* entry = mUnloaded ? nullptr : mArchive->Find(name);
  std::shared_ptr<Asset> held = entry ? Held(*entry) : nullptr;
  if (mUnloaded) LogUnloaded(name);
  if (!entry || held) {
    // Nothing to read: the answer still comes next frame, as for a real load.
    if (held && !held->GetType().IsA(type)) held.reset();
    Runtime::Get().Post([request, held] {
      request->mAsset = held;
      request->Complete();
    });
    return request;
  }
  // The entry is copied and self keeps the bundle alive until the posted step has run. The type is
  // kept by address, so its TypeInfo must outlive the load.
  BackgroundJobs::Get().Run(JobKind::Compute, [self = shared_from_this(), request, entry = *entry, type = &type](
                                                  BackgroundJobs& jobs, const std::stop_token&) mutable {
    std::vector<uint8_t> bytes;
    std::string error;
    bool read = self->mArchive->Read(entry, bytes, error);
    std::shared_ptr<Asset> decoded;
    // Tells a decode that was tried and failed from one that was not tried. Both leave decoded
    // empty, but only the second may be run on the main thread.
    bool decodedHere = read && DecodesOffMainThread(entry);
    if (decodedHere) decoded = self->Decode(entry, std::move(bytes));
    jobs.Post([self = std::move(self), request = std::move(request), entry, type, read, decodedHere,
               bytes = std::move(bytes), decoded = std::move(decoded), error]() mutable {
      // Unload may have run while the worker was busy. This is tested before read, so the request
      // then completes without an asset and without a read error in the log.
      if (self->mUnloaded) {
        decoded.reset();
      } else if (!read) {
        Log::Error("Cannot read " + Quoted(self->SourceOf(entry)) + ": " + error);
      } else {
        // Kinds that must be decoded on the main thread are decoded here, from the bytes the
        // worker read.
        if (!decodedHere) decoded = self->Decode(entry, std::move(bytes));
        request->mAsset = self->Keep(entry, std::move(decoded), *type);
      }
      request->Complete();
    });
  });
  return request;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(const TypeInfo& type) {
  std::vector<std::shared_ptr<Object>> assets;
  if (mUnloaded) {
    LogUnloaded("*");
    return assets;
  }
  // The type is tested only after decoding, so asking for one type still reads and decodes each
  // asset that is not held already.
  for (auto& entry : mArchive->assets())
    if (auto asset = LoadAsset(entry.path, type)) assets.push_back(std::move(asset));
  return assets;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  // A second call does nothing, even with a different flag.
  if (mUnloaded) return;
  auto keep = shared_from_this();  // the list below may hold the last reference
  mUnloaded = true;
  mArchive->Close();
  if (unloadAllLoadedObjects)
    for (auto& [path, weak] : mLoaded)
      if (auto asset = weak.lock()) asset->Token()->object = nullptr;  // handles answer missing
  // Objects that live on are no longer tracked. A package loaded later under the same name starts
  // with an empty map and decodes its own copies.
  mLoaded.clear();
  // The package may outlive the runtime, and then there is no list to leave.
  if (Runtime::Exists()) {
    auto& loaded = LoadedPackages::Get().bundles;
    // Compared by address, so exactly this bundle is taken out. Its name is free again from here
    // on.
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [this](auto& b) { return b.get() == this; }),
                 loaded.end());
  }
}

}  // namespace Engine
