/*
 * Turns a resource path into a shared asset: the path is checked, its candidate extensions are
 * tried on disk, and the bytes of a file found go to the decoder chosen by its extension. Results
 * stay in a weak cache keyed by full file path. Scene files bypass cache and decoders and are
 * built straight into the scene being loaded. One list of kinds, built-in then added, drives both
 * search order and decoder choice, so kinds must be added before loads. The cache and the added
 * kinds have a mutex each; the collectors have none and rely on the main thread.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/ObjectTreeReader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/core/Scene.h"
#include "engine/storage/AppFolders.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Names come from package and template files: control characters are escaped.
std::string Quoted(const std::string& text) { return "\"" + Log::Quote(text) + "\""; }

void ReadError(const std::string& source, const std::string& why) {
  // A parse error quotes the text it stopped at, which may be long or hold control characters.
  Log::Error("Cannot read " + Quoted(source) + ": " + Log::Quote(why));
}

bool ReadBytes(const std::string& file, std::vector<uint8_t>& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // Replaces what out held; an empty file is a success with no bytes.
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Malformed text, empty input included, is logged here, so callers just give up on false.
bool ParseJson(const std::vector<uint8_t>& bytes, const std::string& source, json& out) {
  try {
    out = json::parse(bytes.begin(), bytes.end());
    return true;
  } catch (const json::exception& e) {
    ReadError(source, e.what());
    return false;
  }
}

// Fields of a settings-like asset: asset references load through Resources,
// object references have nothing to point at.
class AssetFieldReader final : public FieldContext {
 public:
  explicit AssetFieldReader(std::string source) : mSource(std::move(source)) {}
  // Must be called before a field is read: the name goes into the messages that FieldError logs.
  void SetField(const std::string& name) { mField = name; }

  Object* ResolveObject(const json&, const TypeInfo&) override {
    FieldError("an asset file cannot reference scene objects");
    return nullptr;
  }
  std::shared_ptr<Object> ResolveAsset(const json& value, const TypeInfo& expected) override {
    // On a value that is not an object, find gives end instead of throwing, so strings and numbers
    // reach the checks below. "Textures/Tree" and {"asset": "Textures/Tree"} mean the same.
    auto it = value.find("asset");
    const json* path = value.is_string() ? &value : (it != value.end() && it->is_string() ? &*it : nullptr);
    if (!path) {
      FieldError("an asset reference must be {\"asset\": path}");
      return nullptr;
    }
    // Re-enters Load on this thread, possibly while the outer file is still decoding; tLoading
    // stops the cycles this allows. A missing file is not logged by Load, so the message below is
    // what reports it.
    auto asset = Resources::Load(path->get<std::string>(), expected);
    if (!asset) FieldError("no " + expected.name + " at " + path->dump() + " in the resources");
    return asset;
  }
  void FieldError(const std::string& message) override {
    Log::Error(mSource + ": field " + Quoted(mField) + ": " + message);
  }

 private:
  std::string mSource;
  std::string mField;
};

std::shared_ptr<Asset> DecodeText(const std::string& name, std::vector<uint8_t> bytes, const std::string&) {
  return std::make_shared<TextAsset>(name, std::move(bytes));
}

std::shared_ptr<Asset> DecodeTemplate(const std::string& name, std::vector<uint8_t> bytes, const std::string& source) {
  return GameObjectTemplate::Parse(name, std::string(bytes.begin(), bytes.end()), source);
}

std::shared_ptr<Asset> DecodeTexture(const std::string& name, std::vector<uint8_t> bytes, const std::string& source) {
  auto texture = std::make_shared<Texture2D>();
  if (!texture->LoadImage(bytes)) {
    ReadError(source, Texture2D::LastDecodeError());
    return nullptr;
  }
  texture->SetName(name);
  return texture;
}

// {"type": "<ScriptableObject type>", "fields": {name: value}}
std::shared_ptr<Asset> DecodeScriptable(const std::string& name, std::vector<uint8_t> bytes,
                                        const std::string& source) {
  json doc;
  if (!ParseJson(bytes, source, doc)) return nullptr;
  auto typeIt = doc.find("type");
  if (!doc.is_object() || typeIt == doc.end() || !typeIt->is_string()) {
    ReadError(source, "an asset file must be {\"type\": name, \"fields\": {...}}");
    return nullptr;
  }
  const TypeInfo* type = TypeRegistry::Find(typeIt->get<std::string>());
  // The file chooses its own class, so the name must be a registered ScriptableObject with a
  // create function. {"type": "TextAsset"} is refused, since TextAsset is an Asset but no
  // ScriptableObject.
  if (!type || !type->IsA(ScriptableObject::StaticType()) || !type->create) {
    ReadError(source, "unknown asset type " + typeIt->dump());
    return nullptr;
  }
  std::unique_ptr<Object> made = type->create();
  // If the cast gives null, made still owns the object and deletes it on return. If it succeeds,
  // made must let go, or the object would be freed twice.
  std::shared_ptr<Asset> asset(dynamic_cast<Asset*>(made.get()));
  if (!asset) return nullptr;
  made.release();
  asset->SetName(name);
  AssetFieldReader reader(source);
  // Problems from here on are logged and skipped, not fatal: the asset is still returned with the
  // fields that could be read.
  for (auto& [key, value] : doc.items()) {
    if (key == "type") continue;
    if (key != "fields") {
      Log::Error(source + ": unknown key " + Quoted(key));
      continue;
    }
    if (!value.is_object()) {
      Log::Error(source + ": \"fields\" must be an object");
      continue;
    }
    for (auto& [fieldName, fieldValue] : value.items()) {
      reader.SetField(fieldName);
      const FieldInfo* field = type->FindField(fieldName);
      if (!field) {
        reader.FieldError("unknown field");
        continue;
      }
      // Caught per field, so one value of the wrong JSON type does not stop the fields after it.
      try {
        field->read(*asset, fieldValue, reader);
      } catch (const json::exception& e) {
        reader.FieldError(e.what());
      }
    }
  }
  // Runs after the whole document, also when "fields" is absent or some fields were refused.
  if (auto* scriptable = dynamic_cast<ScriptableObject*>(asset.get())) scriptable->OnFieldsRead(source);
  return asset;
}

using Decoder = Resources::Decoder;

struct AssetKind {
  // With its dot, and compared case-sensitively with the part from the last dot on: "a.PNG" does
  // not match ".png", and an extension with two dots would never match.
  const char* extension;
  // A function, so filling the table does not call StaticType; the type is asked for at use.
  const TypeInfo& (*type)();  // what files of the kind make (at least)
  Decoder decode;
  bool anyThread;  // decodes without engine state (settings assets resolve references)
};

// The order in which a path's extensions are tried.
const AssetKind kKinds[] = {
    {".txt", &TextAsset::StaticType, DecodeText, true},
    {".json", &TextAsset::StaticType, DecodeText, true},
    {".lua", &TextAsset::StaticType, DecodeText, true},
    {".bytes", &TextAsset::StaticType, DecodeText, true},
    {".xml", &TextAsset::StaticType, DecodeText, true},
    {".csv", &TextAsset::StaticType, DecodeText, true},
    {".asset", &ScriptableObject::StaticType, DecodeScriptable, false},
    {".prefab", &GameObjectTemplate::StaticType, DecodeTemplate, true},
    {".png", &Texture2D::StaticType, DecodeTexture, true},
    {".jpg", &Texture2D::StaticType, DecodeTexture, true},
    {".jpeg", &Texture2D::StaticType, DecodeTexture, true},
};

// Kinds that libraries above add at start. Workers read them while loading, so a slot
// is filled before the count that shows it is raised, and never changes after.
struct AddedKinds {
  std::mutex mutex;  // between adders
  AssetKind kinds[Resources::kMaxAddedKinds];
  std::atomic<size_t> count{0};
};
// Never deleted, so a thread still loading while the process exits does not meet a destroyed
// object.
AddedKinds& TheAddedKinds() {
  static AddedKinds* added = new AddedKinds();
  return *added;
}

// Every kind, built-in ones first, in the order a path's extensions are tried.
template <class F>
void ForEachKind(F&& visit) {
  for (auto& kind : kKinds) visit(kind);
  AddedKinds& added = TheAddedKinds();
  // Pairs with the release store in AddFileKind: a count of 2 seen here means slots 0 and 1 are
  // complete, and slot 2, perhaps being written now, is not touched.
  const size_t count = added.count.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) visit(added.kinds[i]);
}

// Null without a dot or for an unknown extension. The pointer stays valid for the whole process,
// because neither table moves or is freed.
const AssetKind* KindOfFile(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return nullptr;
  std::string extension = fileName.substr(dot);
  const AssetKind* found = nullptr;
  ForEachKind([&](const AssetKind& kind) {
    // ForEachKind cannot stop early, so the test on found keeps the first match.
    if (!found && extension == kind.extension) found = &kind;
  });
  return found;
}

// Assets stay shared while someone holds them.
struct Cache {
  // Guards the map alone and is not held while decoding: a decoder can load other assets, and
  // locking this mutex twice on one thread would deadlock.
  std::mutex mutex;
  PerRun<std::map<std::string, std::weak_ptr<Asset>>> assets;  // a new run reads its files afresh
};
Cache& TheCache() {
  static Cache* cache = new Cache();
  return *cache;
}

// Collectors, for the process: written at start-up (the first Lua environment) and read
// by UnloadUnusedAssets, both on the main thread.
std::vector<Resources::Collector>& Collectors() {
  static auto* collectors = new std::vector<Resources::Collector>();
  return *collectors;
}

// Files being decoded on this thread: an asset that references itself, directly
// or not, would otherwise load forever.
thread_local std::set<std::string> tLoading;

std::shared_ptr<Asset> LoadFile(const std::string& file, const std::string& source) {
  Cache& cache = TheCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (auto it = cache.assets.find(file); it != cache.assets.end())
      if (auto held = it->second.lock()) return held;
  }
  // If A.asset refers to B.asset and B back to A, the set holds A and B when A comes up again.
  // That inner load gives null, B's field is reported, and both outer loads still finish. Being
  // per thread, the set does not mistake another thread's load of the same file for a cycle.
  if (!tLoading.insert(file).second) {
    ReadError(source, "it references itself");
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  std::shared_ptr<Asset> asset;
  // Decode gets just the last part of source: "Resources/Prefabs/Tree.prefab" is passed as
  // "Tree.prefab".
  if (ReadBytes(file, bytes))
    asset = Resources::Decode(fs::path(source).filename().string(), std::move(bytes), source);
  else
    ReadError(source, "the file cannot be opened");
  // Removed after failure too, so a later load tries the file again; failures are not cached.
  tLoading.erase(file);
  if (!asset) return nullptr;
  std::lock_guard<std::mutex> lock(cache.mutex);
  // Dropping dead entries whenever a new asset is stored keeps the map from growing with files no
  // longer in use. Erasing invalidates the iterator, so the loop goes on from the one erase
  // returns.
  for (auto it = cache.assets.begin(); it != cache.assets.end();)
    it = it->second.expired() ? cache.assets.erase(it) : std::next(it);
  auto& slot = cache.assets[file];
  // The asset already stored wins and this thread's copy is dropped, so both callers share one
  // object.
  if (auto raced = slot.lock()) return raced;  // another thread finished first
  slot = asset;
  return asset;
}

// Reads the file anew for each build, with no caching.
bool BuildSceneFile(const std::string& file, const std::string& source) {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(file, bytes)) {
    ReadError(source, "the file cannot be opened");
    return false;
  }
  return Resources::BuildScene(bytes, source);
}

}  // namespace

void Resources::AddCollector(Collector collect) {
  auto& collectors = Collectors();
  // Null is ignored, so UnloadUnusedAssets can call the entries unchecked.
  if (collect && std::find(collectors.begin(), collectors.end(), collect) == collectors.end()) collectors.push_back(collect);
}

void Resources::UnloadUnusedAssets() {
  // Runs before the cache lock is taken, so a collector may itself load assets. It must not add a
  // collector, since growing the vector would invalidate this loop's iterators.
  for (Collector collect : Collectors()) collect();
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (auto it = cache.assets.begin(); it != cache.assets.end();)
    it = it->second.expired() ? cache.assets.erase(it) : std::next(it);
}

bool Resources::IsSafePath(const std::string& path) {
  // A zero byte would end the path early in C file calls, so the file opened would differ from the
  // path checked.
  bool safe = !path.empty() && path.front() != '/' && path.find('\\') == std::string::npos &&
              path.find('\0') == std::string::npos;
  // Compares whole segments: "a/../b" is split into "a", ".." and "b" and refused, while "a..b"
  // passes. The <= lets a path ending in a slash check its empty last segment, and start then
  // moves past the size and ends the loop.
  for (size_t start = 0; safe && start <= path.size();) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    if (path.compare(start, end - start, "..") == 0) safe = false;
    start = end + 1;
  }
  if (!safe) Log::Error("Resources: refused path " + Quoted(path));
  return safe;
}

std::shared_ptr<Object> Resources::Load(const std::string& path, const TypeInfo& type) {
  if (!IsSafePath(path)) return nullptr;
  for (auto& fileName : CandidateFiles(path, type)) {
    const std::string file = AppFolders::resourcesPath() + "/" + fileName;
    std::error_code ec;
    // The error_code form reports failure as false instead of throwing, so an unreadable candidate
    // is passed over like a missing one.
    if (!fs::is_regular_file(file, ec)) continue;
    auto asset = LoadFile(file, "Resources/" + fileName);
    // A kind promises just a base type: an .asset file may hold a different ScriptableObject than
    // the one asked for. A mismatch or a failed decode moves on to the next extension.
    if (asset && asset->GetType().IsA(type)) return asset;
  }
  return nullptr;
}

std::vector<std::string> Resources::CandidateFiles(const std::string& path, const TypeInfo& type) {
  std::vector<std::string> files;
  ForEachKind([&](const AssetKind& kind) {
    const TypeInfo& made = kind.type();
    // Both directions count. Asking for Asset accepts what any kind makes; asking for a class
    // derived from ScriptableObject must still try ".asset", whose content decides the class. The
    // extension is appended even if the path has one, so "CommonMain.lua" can stand for
    // "CommonMain.lua.txt".
    if (made.IsA(type) || type.IsA(made)) files.push_back(path + kind.extension);
  });
  return files;
}

// Checks neither type nor content, so Load may still give null for a path that exists.
bool Resources::Exists(const std::string& path) {
  if (!IsSafePath(path)) return false;
  const std::string base = AppFolders::resourcesPath() + "/" + path;
  bool exists = false;
  ForEachKind([&](const AssetKind& kind) {
    std::error_code ec;
    if (!exists && fs::is_regular_file(base + kind.extension, ec)) exists = true;
  });
  return exists;
}

std::shared_ptr<Asset> Resources::Decode(const std::string& fileName, std::vector<uint8_t> bytes,
                                         const std::string& source) {
  const AssetKind* kind = KindOfFile(fileName);
  if (!kind) {
    ReadError(source, "unknown file type");
    return nullptr;
  }
  // Cuts off the matched extension alone: "Tree.prefab" has 11 characters, less 7 leaves "Tree",
  // and "CommonMain.lua.txt" becomes "CommonMain.lua".
  std::string name = fileName.substr(0, fileName.size() - std::char_traits<char>::length(kind->extension));
  return kind->decode(name, std::move(bytes), source);
}

void Resources::AddFileKind(const char* extension, const TypeInfo& (*type)(), Decoder decode, bool anyThread) {
  AddedKinds& added = TheAddedKinds();
  std::lock_guard<std::mutex> lock(added.mutex);
  const size_t count = added.count.load(std::memory_order_relaxed);
  // Inside the lock, so two adders cannot both find an extension free. KindOfFile does not take
  // this mutex, so there is no deadlock.
  if (KindOfFile(extension)) return;
  if (count == kMaxAddedKinds) {
    Log::Error(std::string("Resources: no room for the file kind ") + extension);
    return;
  }
  added.kinds[count] = AssetKind{extension, type, decode, anyThread};
  // Must come after the slot is written: readers take no lock and trust the slots below the count.
  added.count.store(count + 1, std::memory_order_release);
}

bool Resources::CanDecodeOffMainThread(const std::string& fileName) {
  const AssetKind* kind = KindOfFile(fileName);
  return kind && kind->anyThread;
}

// {"roots": [objects...]}, built into the scene being loaded (the runtime batches the wake).
bool Resources::BuildScene(const std::vector<uint8_t>& bytes, const std::string& source,
                           std::shared_ptr<AssetBundle> package) {
  json doc;
  if (!ParseJson(bytes, source, doc)) return false;
  // The form is checked before anything is created, so a file refused here leaves the scene
  // untouched.
  auto roots = doc.find("roots");
  if (!doc.is_object() || roots == doc.end() || !roots->is_array()) {
    ReadError(source, "a scene file must be {\"roots\": [...]}");
    return false;
  }
  for (auto& [key, value] : doc.items())
    if (key != "roots") Log::Error(source + ": unknown key " + Quoted(key));
  ObjectTreeReader reader(source, std::move(package));
  // All roots are created before fields are read, so a field can refer to an object in a later
  // root. Trouble inside one root does not change the result, which is true from here on.
  for (auto& root : *roots) reader.Create(root, nullptr);
  reader.ReadFields();
  return true;
}

int Resources::InstallSceneSource() {
  return SceneManager::AddSceneSource([](const std::string& name) -> SceneBuilder {
    // An empty builder means this source has no such scene.
    if (!IsSafePath(name)) return {};
    const std::string relative = "Scenes/" + name + ".scene";
    const std::string file = AppFolders::resourcesPath() + "/" + relative;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return {};
    // Captured by value, because the builder runs after these locals are gone. The file is read at
    // that point, and one that has vanished since the check is logged by BuildSceneFile.
    return [file, source = "Resources/" + relative](Scene&) { return BuildSceneFile(file, source); };
  });
}

}  // namespace Engine
