#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

class AssetBundle;

// The built-in resources: files under APPDIR/Resources, named by their path
// without extension ("Prefabs/Tree", "LuaScripts/CommonMain.lua"). The file is the
// path plus one of the known extensions, tried in a fixed order (docs/formats.md);
// the first whose asset is of the asked type answers. Loaded assets are shared
// while someone holds them.
class Resources {
 public:
  // None for a missing file, an asset of another type, a malformed file (logged)
  // or a refused path ("..", absolute, backslashes; logged).
  static std::shared_ptr<Object> Load(const std::string& path, const TypeInfo& type);
  static std::shared_ptr<Object> Load(const std::string& path) { return Load(path, Asset::StaticType()); }
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path) {
    return std::dynamic_pointer_cast<T>(Load(path, T::StaticType()));
  }
  // True when a file with one of the known extensions exists for the path.
  static bool Exists(const std::string& path);
  // The file names a path stands for when an asset of the type is asked: the path
  // plus each extension whose kind can be of the type, in the order Load tries them.
  static std::vector<std::string> CandidateFiles(const std::string& path, const TypeInfo& type);

  // Makes the asset a file's bytes hold, by the file name's extension; none (logged,
  // naming source) when the extension is unknown or the bytes are malformed.
  static std::shared_ptr<Asset> Decode(const std::string& fileName, std::vector<uint8_t> bytes,
                                       const std::string& source);

  // Adds a file kind that a library above this one decodes (fonts, from engine/ui), tried
  // after the kinds above in the order added. For the whole process: call it at start,
  // before loads; an extension (a literal: it is kept) already known keeps its kind.
  // At most kMaxAddedKinds.
  using Decoder = std::shared_ptr<Asset> (*)(const std::string& name, std::vector<uint8_t> bytes,
                                             const std::string& source);
  static constexpr size_t kMaxAddedKinds = 8;
  static void AddFileKind(const char* extension, const TypeInfo& (*type)(), Decoder decode, bool anyThread);

  // True when the file's kind decodes without the main thread (its asset needs no
  // engine state), so a loader may decode it on a worker; false also for unknown kinds.
  static bool CanDecodeOffMainThread(const std::string& fileName);

  // Fills the scene being loaded from a scene file's bytes ({"roots": [...]});
  // false (logged, naming source) when they are malformed. Scene sources' builders call it.
  // package: the content package the scene came from, whose assets its references find
  // first (AssetReference); none for a built-in scene.
  static bool BuildScene(const std::vector<uint8_t>& bytes, const std::string& source,
                         std::shared_ptr<AssetBundle> package = nullptr);

  // Frees what nothing references any more: first every collector runs (the Lua
  // environments' full collections, which drop the assets only scripts held), then the
  // cache forgets the assets that are gone. Main thread.
  static void UnloadUnusedAssets();
  // Adds a collector that UnloadUnusedAssets runs first, for the whole process (the Lua
  // binding adds one at its first environment); the same function once.
  using Collector = void (*)();
  static void AddCollector(Collector collect);

  // False (logged) for paths that could leave the folder: "..", absolute, backslashes.
  static bool IsSafePath(const std::string& path);

  // Lets SceneManager load APPDIR/Resources/Scenes/<name>.scene; answers the
  // source id. Call once per runtime.
  static int InstallSceneSource();
};

}  // namespace Engine
