/*
 * Turns a source tree and a JSON packing list into the finished folder of one game's packages and
 * manifests. Packing::Run is a chain of steps that ends at the first failure: the inputs are
 * checked, listed paths become files, dependencies are ordered, and only then is output written,
 * into a staging folder that finally takes the output's place by renaming. The steps hand their
 * results on through the members, above all mPackages, so their order is fixed. Pack removes what
 * is left of the staging folder whether or not the run succeeded, and logs the outcome.
 */
#include "content/packages/ContentPacker.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "engine/storage/AtomicFile.h"
#include "content/paths/Common.h"
#include "content/packages/ContentPackageWriter.h"
#include "content/paths/ContentPath.h"
#include "content/paths/ResourcesManifestRawData.h"
#include "content/paths/ResourcesPackages.h"
#include "content/paths/SimpleJsonWriter.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "framework/files/AppSandbox.h"
#include "framework/files/CryptUtils.h"

namespace fs = std::filesystem;

namespace Arbo {

namespace {

using JsonRecord::Json;

// Names a game folder holds besides its packages, and the forms of a package
// file that the downloads add; no package may take them.
const std::vector<std::string> kReservedNames = {"assetbundle", "resourcesmanifest.cfg", "resourcespackage.cfg",
                                                 "downloadcache.cfg"};
// WritePackage itself puts the compressed copy at the package name plus ".7z", so a package called
// "ui.7z" could collide with the copy of "ui".
const std::vector<std::string> kReservedSuffixes = {".7z", ".download", ".download.meta"};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Returns the first key that matches no field of R, so that a misspelt option such as "compres" is
// reported instead of being overlooked. A value that is not an object yields nothing here and is
// left to ReadFields.
template <JsonRecord::Record R>
std::optional<std::string> UnknownMember(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const bool known = std::apply([&](const auto&... field) { return ((it.key() == field.name) || ...); },
                                  R::JsonFields());
    if (!known) return it.key();
  }
  return std::nullopt;
}

struct SourceAsset {
  std::string original;  // relative to the source tree, "/"-separated, case kept
  std::string file;      // on disk
};

// One package on its way through the steps: CheckList fills the name and options, CollectAssets
// the assets, ResolveDependencies both dependency lists, and WritePackage the sizes, crc and hash
// that the manifests then record.
struct PackageBuild {
  std::string name;
  std::vector<SourceAsset> assets;
  std::vector<std::string> dependencies;
  std::vector<std::string> allDependencies;
  bool compress = false;
  int32_t loadOrder = 255;
  bool embedded = false;
  // compressSize stays 0 for a package that is not compressed.
  int64_t size = 0, compressSize = 0;
  uint32_t crc = 0;
  std::string hash;
};

// One run of the packer; each step answers false with the reason in mError.
class Packing {
 public:
  // Trailing slashes are cut because Stage splits mOut into parent and file name: "build/poker/"
  // would have an empty file name and "build/poker" as its parent. A lone "/" is kept.
  Packing(std::string src, std::string out, std::string list)
      : mSrc(std::move(src)), mOut(std::move(out)), mListFile(std::move(list)) {
    while (mOut.size() > 1 && mOut.back() == '/') mOut.pop_back();
    if (mListFile.empty()) mListFile = (fs::path(mSrc) / "pack.json").string();
  }

  bool Run() {
    return CheckFolders() && ReadList() && CheckList() && CollectAssets() && ResolveDependencies() && Stage() &&
           PutInPlace();
  }
  const std::string& error() const { return mError; }
  const std::string& game() const { return mGame; }
  size_t packageCount() const { return mPackages.size(); }
  // Does nothing before Stage has chosen a folder, or after PutInPlace has moved it and cleared
  // the name. A failed removal is ignored, so it cannot hide the result of the run.
  void DropStaging() {
    std::error_code ec;
    if (!mStaging.empty()) fs::remove_all(mStaging, ec);
  }

 private:
  bool Fail(std::string reason) {
    mError = std::move(reason);
    return false;
  }

  // ---- inputs
  bool CheckFolders() {
    // The overloads taking an error code answer false for a path that cannot be examined, where
    // the others would throw.
    std::error_code ec;
    if (!fs::is_directory(mSrc, ec)) return Fail("the source tree " + mSrc + " is not a folder");
    if (mOut.empty()) return Fail("no output folder given");
    // The output is replaced as a whole; the source must not go with it.
    if (AppSandbox::IsSameOrInside(mSrc, mOut)) return Fail("the source tree " + mSrc + " lies inside the output " + mOut);
    if (fs::exists(mOut, ec)) {
      if (!fs::is_directory(mOut, ec)) return Fail("the output " + mOut + " exists and is not a folder");
      // An existing folder is replaced only if it is empty or holds a resources manifest, the mark
      // of an earlier run. This keeps a mistyped output path from wiping a folder of other files.
      const bool earlier = fs::exists(fs::path(mOut) / Common::RESOURCES_MANIFEST_FILE_NAME, ec);
      if (!earlier && !fs::is_empty(mOut, ec))
        return Fail("the output " + mOut + " holds files and no " + Common::RESOURCES_MANIFEST_FILE_NAME +
                    "; it is not replaced");
    }
    return true;
  }

  bool ReadList() {
    std::ifstream in(mListFile, std::ios::binary);
    if (!in) return Fail("cannot read the packing list " + mListFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json json;
    try {
      json = Json::parse(text);
    } catch (const std::exception& e) {
      return Fail("packing list " + mListFile + ": " + e.what());
    }
    if (!json.is_object()) return Fail("packing list " + mListFile + ": expected an object");
    // Unknown members are looked for before the fields are read, first at the top level and then
    // in each package and group; the search stops at the first one. An unknown "colour" in the
    // third package is reported as "packages[2].colour". A "packages" or "groups" that is not an
    // array is passed over here.
    std::optional<std::string> unknown = UnknownMember<PackingList>(json);
    for (const char* part : {"packages", "groups"}) {
      auto it = json.find(part);
      if (unknown || it == json.end() || !it->is_array()) continue;
      for (size_t i = 0; i < it->size() && !unknown; ++i) {
        unknown = part == std::string("packages") ? UnknownMember<PackingList::Package>((*it)[i])
                                                  : UnknownMember<PackingList::Group>((*it)[i]);
        if (unknown) *unknown = std::string(part) + "[" + Engine::Format::UInt(i) + "]." + *unknown;
      }
    }
    if (unknown) return Fail("packing list " + mListFile + ": unknown member \"" + *unknown + "\"");
    try {
      JsonRecord::ReadFields(json, mList, "");
    } catch (const std::exception& e) {
      return Fail("packing list " + mListFile + ": " + e.what());
    }
    return true;
  }

  bool CheckName(const std::string& what, const std::string& name) {
    std::string reason = ContentPath::CheckName(name);
    if (!reason.empty()) return Fail(what + " \"" + name + "\" is refused: " + reason);
    return true;
  }

  // Validates the whole list before any asset is looked up. Entry i of mList.packages becomes
  // mPackages[i], and CollectAssets relies on the two having the same order.
  bool CheckList() {
    if (!mList.game) return Fail("the packing list names no \"game\"");
    if (!mList.groups) mList.groups.emplace();  // "groups": null lists none
    mGame = ContentPath::ToLower(*mList.game);
    if (!CheckName("game name", mGame)) return false;
    // Package names may contain "/" and then lie in subfolders, but the game name is used as one
    // folder name, so it needs this extra check.
    if (mGame.find('/') != std::string::npos) return Fail("game name \"" + mGame + "\" is not a single folder name");
    if (!mList.packages || mList.packages->empty()) return Fail("the packing list has no \"packages\"");
    std::set<std::string> names;
    for (size_t i = 0; i < mList.packages->size(); ++i) {
      const PackingList::Package& entry = *(*mList.packages)[i];
      const std::string where = "packages[" + Engine::Format::UInt(i) + "]";
      if (!entry.name) return Fail(where + " has no \"name\"");
      PackageBuild build;
      build.name = ContentPath::ToLower(*entry.name);
      if (!CheckName("package name", build.name)) return false;
      if (std::find(kReservedNames.begin(), kReservedNames.end(), build.name) != kReservedNames.end())
        return Fail("package name \"" + build.name + "\" is the name of a file of the game folder");
      for (const std::string& suffix : kReservedSuffixes)
        if (EndsWith(build.name, suffix))
          return Fail("package name \"" + build.name + "\" ends in \"" + suffix + "\", a form the downloads use");
      // Names are compared after lowering, so "UI" and "ui" count as the same package.
      if (!names.insert(build.name).second) return Fail("package \"" + build.name + "\" is listed twice");
      if (!entry.assets || entry.assets->empty()) return Fail("package \"" + build.name + "\" lists no \"assets\"");
      // This does not fail the run, but PreloadAssetBundleCoroutine refuses such a name when it
      // runs for this game.
      if (build.name.find(mGame) == std::string::npos)
        Engine::Log::Warning("arbo pack: package \"" + build.name + "\" does not hold the game name \"" + mGame +
                             "\"; the content managers take it for another game's");
      build.compress = entry.compress;
      build.loadOrder = entry.loadOrder;
      build.embedded = entry.embedded;
      if (entry.dependencies) build.dependencies = *entry.dependencies;
      // Lowered like the package names, since ResolveDependencies looks them up by exact match.
      for (std::string& dependency : build.dependencies) dependency = ContentPath::ToLower(dependency);
      mPackages.push_back(std::move(build));
    }
    // A package file cannot also be the folder of another.
    for (const std::string& name : names) {
      // The set is sorted, so the first name not below "ui/" begins with "ui/" if such a name
      // exists. With "ui", "ui-hd" and "ui/icons", the search for "ui/" passes "ui-hd", because
      // '-' sorts before '/', and lands on "ui/icons".
      auto inside = names.lower_bound(name + "/");
      if (inside != names.end() && inside->rfind(name + "/", 0) == 0)
        return Fail("package \"" + name + "\" is also the folder of package \"" + *inside + "\"");
    }
    std::set<std::string> groupNames;
    for (const auto& group : *mList.groups) {
      if (!group->name || group->name->empty()) return Fail("a group has no \"name\"");
      // WriteResourcesPackages stores packages and groups in one table by name, so a shared name
      // would let one replace the other. Group names keep their case in this comparison.
      if (names.count(*group->name) || !groupNames.insert(*group->name).second)
        return Fail("group \"" + *group->name + "\" is named twice (packages give groups of their own names)");
      if (!group->assets || group->assets->empty()) return Fail("group \"" + *group->name + "\" lists no \"assets\"");
    }
    return true;
  }

  // The files a listed path stands for: the file, or every file below the folder.
  bool Expand(const std::string& listed, std::vector<SourceAsset>& out) {
    if (!CheckName("asset path", listed)) return false;
    if (listed != "Assets" && listed.rfind("Assets/", 0) != 0) return Fail("asset path \"" + listed + "\" does not begin with \"Assets/\"");
    std::string full;
    if (!ContentPath::Join(mSrc, listed, full)) return Fail("asset path \"" + listed + "\" leads outside " + mSrc);
    std::error_code ec;
    // A path that names a file keeps the spelling of the list; it goes into the package even if
    // its name begins with a dot, as the hidden-file rule applies to folder listings.
    if (fs::is_regular_file(full, ec)) {
      out.push_back({listed, full});
      return true;
    }
    if (!fs::is_directory(full, ec)) return Fail("asset path \"" + listed + "\" names nothing in " + mSrc);
    std::vector<SourceAsset> found;
    // An error while walking ends the loop through ec and is reported after it, so a partly read
    // folder is not packed as if it were complete.
    for (fs::recursive_directory_iterator it(full, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string fileName = it->path().filename().string();
      if (!fileName.empty() && fileName.front() == '.') {  // hidden: editor and system litter
        // Skipping the folder's own entry is not enough: without this call the walk would still go
        // down into a hidden folder and collect its files.
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      std::error_code kind;
      if (!it->is_regular_file(kind)) continue;
      // A link to a file also counts as a regular file, so its location is checked separately.
      if (!AppSandbox::IsSameOrInside(it->path().string(), mSrc))
        return Fail("\"" + it->path().string() + "\" leads outside " + mSrc);
      // For the listed folder "Assets/Game/poker/ui", the file "btn/ok.png" below it becomes
      // "Assets/Game/poker/ui/btn/ok.png".
      found.push_back({listed + "/" + fs::relative(it->path(), full, kind).generic_string(), it->path().string()});
    }
    if (ec) return Fail("cannot list " + full + ": " + ec.message());
    // Directory iteration has no defined order; sorting makes the asset lists in the manifests
    // repeatable. Sorting covers one listed folder at a time, so the order of the listed paths
    // themselves is kept.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.original < b.original; });
    out.insert(out.end(), found.begin(), found.end());
    return true;
  }

  void WarnOutsideGame(const std::string& original) {
    const std::string lower = ContentPath::ToLower(original);
    // For the game "poker" the prefix is "assets/game/poker/". The path is lowered before the
    // comparison, so "Assets/Game/Poker/a.png" lies inside it.
    const std::string prefix = mGame == Common::MAINAPP ? "assets/mainapp/" : "assets/game/" + mGame + "/";
    if (lower.rfind(prefix, 0) != 0)
      Engine::Log::Warning("arbo pack: asset \"" + original + "\" lies outside the game's own folder " + prefix);
  }

  bool CollectAssets() {
    // Spans all packages, because the manifest written later records scenes by name alone, without
    // regard to the package.
    std::map<std::string, std::string> sceneOwner;  // scene name -> package
    for (size_t i = 0; i < mPackages.size(); ++i) {
      PackageBuild& build = mPackages[i];
      std::vector<SourceAsset> all;
      for (const std::string& listed : *(*mList.packages)[i]->assets)
        if (!Expand(listed, all)) return false;
      std::unordered_set<std::string> seen;
      for (SourceAsset& asset : all) {
        // This comes before the scene check: a scene reached through both its folder and its own
        // path would otherwise clash with itself.
        if (!seen.insert(asset.original).second) continue;  // listed through two paths
        WarnOutsideGame(asset.original);
        if (ContentPackageWriter::IsScene(asset.original)) {
          const std::string scene = ContentPackageWriter::SceneName(asset.original);
          // emplace leaves an existing entry alone, so on a clash it->second still names the
          // package that had the scene first.
          auto [it, added] = sceneOwner.emplace(scene, build.name);
          if (!added) return Fail("scene \"" + scene + "\" is in packages \"" + it->second + "\" and \"" + build.name + "\"");
        }
        build.assets.push_back(std::move(asset));
      }
    }
    // Groups put no files into packages; they only name lists of paths for WriteResourcesPackages.
    // Expanding them still makes a path that names nothing an error. Scenes are left out, as they
    // are from the lists that packages give.
    for (const auto& group : *mList.groups) {
      std::vector<SourceAsset> all;
      for (const std::string& listed : *group->assets)
        if (!Expand(listed, all)) return false;
      std::vector<std::string> lower;
      for (const SourceAsset& asset : all)
        if (!ContentPackageWriter::IsScene(asset.original)) lower.push_back(ContentPath::ToLower(asset.original));
      lower.erase(std::unique(lower.begin(), lower.end()), lower.end());
      mGroups.emplace_back(*group->name, std::move(lower));
    }
    return true;
  }

  bool ResolveDependencies() {
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < mPackages.size(); ++i) index[mPackages[i].name] = i;
    for (PackageBuild& build : mPackages) {
      std::vector<std::string> direct;
      for (const std::string& dependency : build.dependencies) {
        if (dependency == build.name) return Fail("package \"" + build.name + "\" depends on itself");
        if (!index.count(dependency))
          return Fail("package \"" + build.name + "\" depends on \"" + dependency + "\", which is not listed");
        // A dependency listed twice is kept once, at its first place.
        if (std::find(direct.begin(), direct.end(), dependency) == direct.end()) direct.push_back(dependency);
      }
      build.dependencies = std::move(direct);
    }
    // Depth-first with colours: a package met again while still open closes a cycle.
    std::vector<int> state(mPackages.size(), 0);  // 0 new, 1 open, 2 done
    // With a needing b and b needing a, the visit opens a, opens b and meets a still open: a
    // cycle. A package that two others need is done at the second meeting and passes.
    std::function<bool(size_t)> visit = [&](size_t i) {
      if (state[i] == 2) return true;
      if (state[i] == 1) return Fail("the dependencies of package \"" + mPackages[i].name + "\" form a cycle");
      state[i] = 1;
      for (const std::string& dependency : mPackages[i].dependencies)
        if (!visit(index[dependency])) return false;
      state[i] = 2;
      return true;
    };
    for (size_t i = 0; i < mPackages.size(); ++i)
      if (!visit(i)) return false;
    // All dependencies, each after its own (the order they can load in), each once.
    std::function<void(size_t, std::vector<std::string>&)> collect = [&](size_t i, std::vector<std::string>& all) {
      for (const std::string& dependency : mPackages[i].dependencies) {
        if (std::find(all.begin(), all.end(), dependency) != all.end()) continue;
        collect(index[dependency], all);
        all.push_back(dependency);
      }
    };
    // This must follow the cycle check, since collect has no stop of its own and would recurse
    // without end on a cycle. If a needs b and c, and b needs c, then a's list becomes c, b: b's
    // own dependency goes in first, and c is not added again.
    for (size_t i = 0; i < mPackages.size(); ++i) collect(i, mPackages[i].allDependencies);
    return true;
  }

  // ---- outputs, all into the staging folder beside the output
  bool WriteJson(const std::string& file, const std::optional<std::string>& text) {
    std::string error;
    if (!text || !Engine::AtomicFile::Write((fs::path(mStaging) / file).string(), *text, error))
      return Fail("cannot write " + file + ": " + (text ? error : std::string("no text")));
    return true;
  }

  bool WritePackage(PackageBuild& build) {
    const fs::path file = fs::path(mStaging) / build.name;
    std::error_code ec;
    // A package name with "/" needs its subfolders in the staging folder first.
    fs::create_directories(file.parent_path(), ec);
    std::vector<ContentPackageWriter::Asset> assets;
    for (const SourceAsset& asset : build.assets) assets.push_back({asset.original, asset.file, std::nullopt});
    std::string error;
    // ec is tested first, so Write is not called when the folder could not be made, and the
    // message takes its reason from the same test.
    if (ec || !ContentPackageWriter::Write(file.string(), build.name, std::move(assets), error))
      return Fail(ec ? "cannot create " + file.parent_path().string() + ": " + ec.message() : error);
    // Size and checksums are taken from the finished file, not from the assets. On an error
    // file_size returns a value that is no size; the test of ec below catches that before the
    // package is accepted.
    build.size = static_cast<int64_t>(fs::file_size(file, ec));
    std::optional<int32_t> crc = CryptUtils::CRC32FromFile(file.string());
    std::optional<std::string> md5 = CryptUtils::Md5FromFile(file.string());
    if (ec || !crc || !md5) return Fail("cannot read back the package " + file.string());
    build.crc = static_cast<uint32_t>(*crc);
    build.hash = ContentPath::ToLower(*md5);
    // The compressed copy is written next to the plain package, which stays; size, crc and hash
    // describe the plain one.
    if (build.compress) {
      const std::string packed = file.string() + ".7z";
      if (!CryptUtils::CompressFileLZMA(file.string(), packed)) return Fail("cannot compress " + file.string());
      build.compressSize = static_cast<int64_t>(fs::file_size(packed, ec));
    }
    return true;
  }

  // Needs the hashes from WritePackage, so it runs after all packages are written. The manifest is
  // itself a content package, whose single asset comes from memory instead of a file.
  bool WriteEngineManifest() {
    Json packages = Json::object();
    for (const PackageBuild& build : mPackages)
      packages[build.name] = {{"hash", build.hash},
                              {"dependencies", build.dependencies},
                              {"allDependencies", build.allDependencies}};
    const std::string text = Json{{"packages", packages}}.dump();
    std::string error;
    if (!ContentPackageWriter::Write((fs::path(mStaging) / Common::MAIN_MANIFEST_FILE_NAME).string(),
                                     Common::MAIN_MANIFEST_FILE_NAME, {{"AssetBundleManifest", {}, text}}, error))
      return Fail(error);
    return true;
  }

  bool WriteResourcesManifest() {
    ResourcesManifestRawData raw;
    raw.Version = mList.version;
    for (const PackageBuild& build : mPackages) {
      auto record = std::make_shared<ResourcesManifestRawData::AssetBundle>();
      record->AssetBundleName = build.name;
      for (const SourceAsset& asset : build.assets) {
        // Ordinary assets are recorded in lower case, the form the package entries have; scenes
        // keep their case and also get a record of their own.
        if (!ContentPackageWriter::IsScene(asset.original)) {
          record->Assets->push_back(ContentPath::ToLower(asset.original));
          continue;
        }
        record->Scenes->push_back(asset.original);
        auto scene = std::make_shared<ResourcesManifestRawData::Scene>();
        scene->SceneLevelName = ContentPackageWriter::SceneName(asset.original);
        scene->ScenePath = asset.original;
        std::error_code ec;
        // The config path is set only if the file exists beside the scene. The suffix is added to
        // the full name: "Hall.scene" leads to "Hall.sceneConfig.txt".
        if (fs::is_regular_file(fs::path(mSrc) / SceneConfig(asset.original), ec))
          scene->SceneConfigPath = SceneConfig(asset.original);
        // Scene names are the keys here; the check in CollectAssets keeps one scene from replacing
        // another.
        raw.Scenes->Set(*scene->SceneLevelName, scene);
      }
      record->Size = build.size;
      record->LoadOrder = build.loadOrder;
      record->IsEmbeded = build.embedded;
      record->CompressSize = build.compressSize;
      record->IsCompress = build.compress;
      record->Crc = build.crc;
      raw.AssetBundles->Set(build.name, record);
    }
    std::optional<std::string> text;
    SimpleJsonWriter::WriteToString(raw, text);
    return WriteJson(Common::RESOURCES_MANIFEST_FILE_NAME, text);
  }

  static std::string SceneConfig(const std::string& scenePath) { return scenePath + "Config.txt"; }

  bool WriteResourcesPackages() {
    ResourcesPackagesData data;
    auto add = [&](const std::string& name, std::vector<std::string> assets) {
      auto package = std::make_shared<ResourcesPackagesData::Package>();
      package->Name = name;
      package->AssetList = std::move(assets);
      data.Packages->Set(name, package);
    };
    // Each package becomes a group of its own name, and the groups of the packing list are added
    // after them; CheckList has made sure that the names differ.
    for (const PackageBuild& build : mPackages) {
      std::vector<std::string> assets;
      for (const SourceAsset& asset : build.assets)
        if (!ContentPackageWriter::IsScene(asset.original)) assets.push_back(ContentPath::ToLower(asset.original));
      add(build.name, std::move(assets));
    }
    for (auto& [name, assets] : mGroups) add(name, assets);
    std::optional<std::string> text;
    SimpleJsonWriter::WriteToString(data, text);
    return WriteJson(Common::RESOURCES_PACKAGE_FILE_NAME, text);
  }

  bool Stage() {
    const fs::path out(mOut);
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    // The staging folder lies beside the output so that PutInPlace can normally rename it within
    // one file system, and the process id keeps parallel runs apart. Output "build/poker" and
    // process 42 give "build/.poker.packing42".
    mStaging = (out.parent_path() / ("." + out.filename().string() + ".packing" + Engine::Format::Int(::getpid())))
                   .string();
    // create_directories answers false for a folder that already exists, so a leftover of the same
    // name must go first; its old files would otherwise also end up in the output.
    fs::remove_all(mStaging, ec);
    if (!fs::create_directories(mStaging, ec)) return Fail("cannot create " + mStaging + ": " + ec.message());
    // Packages come before the manifests, which record their hashes, sizes and checksums.
    for (PackageBuild& build : mPackages)
      if (!WritePackage(build)) return false;
    return WriteEngineManifest() && WriteResourcesManifest() && WriteResourcesPackages();
  }

  // The finished folder takes the output's place; an earlier output goes only then.
  bool PutInPlace() {
    std::error_code ec;
    const std::string old = mStaging + ".old";
    const bool hadOutput = fs::exists(mOut, ec);
    if (hadOutput) {
      // A folder cannot be renamed over one that has files in it, so the earlier output is moved
      // aside first and deleted after the new one is in place.
      fs::rename(mOut, old, ec);
      if (ec) return Fail("cannot move the earlier output " + mOut + " aside: " + ec.message());
    }
    fs::rename(mStaging, mOut, ec);
    if (ec) {
      // Moving the old output back uses its own error code, so the message below still gives the
      // reason why the new folder could not be put in place.
      std::error_code back;
      if (hadOutput) fs::rename(old, mOut, back);
      return Fail("cannot put " + mOut + " in place: " + ec.message());
    }
    // Tells DropStaging that nothing is left to remove.
    mStaging.clear();
    // The new output already stands at this point, so a failure to delete the old one does not
    // fail the run.
    if (hadOutput) fs::remove_all(old, ec);
    return true;
  }

  std::string mSrc, mOut, mListFile, mError, mGame, mStaging;
  PackingList mList;
  std::vector<PackageBuild> mPackages;
  std::vector<std::pair<std::string, std::vector<std::string>>> mGroups;
};

}  // namespace

bool ContentPacker::Pack(const std::string& srcDir, const std::string& outDir, const std::string& listFile) {
  Packing packing(srcDir, outDir, listFile);
  const bool ok = packing.Run();
  // Comes before the result is tested, so a failed run leaves no half-written staging folder
  // behind unless the removal itself fails.
  packing.DropStaging();
  if (!ok) {
    Engine::Log::Error("arbo pack: " + packing.error());
    return false;
  }
  Engine::Log::Info("arbo pack: " + Engine::Format::UInt(packing.packageCount()) + " packages of game \"" +
                    packing.game() + "\" written to " + outDir);
  return true;
}

}  // namespace Arbo
