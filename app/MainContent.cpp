#include "app/MainContent.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "content/packages/AssetBundleManager.h"
#include "content/paths/Common.h"
#include "engine/core/TypeRegistry.h"
#include "engine/storage/AppFolders.h"
#include "luahost/ArboGameLauncher.h"
#include "luahost/GameLaunch.h"

namespace fs = std::filesystem;

namespace Arbo {
namespace {

// The components that launch the main content: the launchers wait for its manager.
bool Launches(const std::string& typeName) {
  // Made first: a type registers itself when first asked for.
  const Engine::TypeInfo* launchers[] = {&GameLaunch::StaticType(), &ArboGameLauncher::StaticType(),
                                         &AssetBundleManager::StaticType()};
  const Engine::TypeInfo* type = Engine::TypeRegistry::Find(typeName);
  if (!type) return false;
  for (const Engine::TypeInfo* launcher : launchers)
    if (type->IsA(*launcher)) return true;
  return false;
}

bool AnyLaunches(const nlohmann::json& object) {
  if (!object.is_object()) return false;
  if (auto components = object.find("components"); components != object.end() && components->is_array())
    for (const nlohmann::json& c : *components)
      if (c.is_object() && c.contains("type") && c["type"].is_string() && Launches(c["type"].get<std::string>()))
        return true;
  if (auto children = object.find("children"); children != object.end() && children->is_array())
    for (const nlohmann::json& child : *children)
      if (AnyLaunches(child)) return true;
  return false;
}

// A word as a shell takes it: quoted when it holds anything but plain path characters.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+:@%,=") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A path below appDir as the user gave appDir; a bare name gets "./", so a shell runs it.
std::string Below(const std::string& appDir, const fs::path& relative) {
  const fs::path path = (fs::path(appDir) / relative).lexically_normal();
  return path.has_parent_path() ? path.string() : "./" + path.string();
}

bool Executable(const fs::path& file) {
  std::error_code ec;
  return (fs::status(file, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// A path of the app folder's layout as below the app folder (the shipped data's
// paths begin with it as it was configured).
fs::path FromApp(const std::string& path) {
  const std::string& app = Engine::AppFolders::appDir();
  if (path.compare(0, app.size(), app) != 0) return path;
  return fs::path(path.substr(app.size())).relative_path();
}

// The shipped main content folder, as below the app folder.
fs::path ShippedFolder() {
  return FromApp(Common::GetInitialFileFullName(Common::MAIN_MANIFEST_FILE_NAME, Common::MAINAPP)).parent_path();
}

}  // namespace

bool MainContent::Needed(const std::string& appDir, const std::string& firstScene) {
  // Where the built-in scene source reads it; a refused or missing scene is the
  // scene load's to report, once.
  const fs::path file = firstScene + ".scene";
  if (file.is_absolute() || firstScene.find('\\') != std::string::npos) return false;
  for (const fs::path& part : file)
    if (part == "..") return false;
  std::ifstream in(fs::path(appDir) / "Resources" / "Scenes" / file, std::ios::binary);
  if (!in) return false;
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (!scene.is_object() || !scene.contains("roots") || !scene["roots"].is_array()) return false;
  for (const nlohmann::json& root : scene["roots"])
    if (AnyLaunches(root)) return true;
  return false;
}

std::string MainContent::MissingFile(const std::string& appDir) {
  // The launch turns the writable folder on: the installed copy is read there
  // (Common::PATH), else the shipped one is copied over it.
  for (const std::string& file : Common::MAIN_CONFIG_NAME_ARRAY) {
    const fs::path shipped = Common::GetInitialFileFullName(file, Common::MAINAPP);
    const fs::path installed = fs::path(Common::PATH()) / Common::MAINAPP / file;
    std::error_code ec;
    if (fs::is_regular_file(shipped, ec) || fs::is_regular_file(installed, ec)) continue;
    return Below(appDir, FromApp(shipped.string()));
  }
  return {};
}

std::string MainContent::Advice(const std::string& appDir, const std::string& missing) {
  const fs::path app(appDir);
  const std::string folder = ShellWord(Below(appDir, ShippedFolder()));
  const std::string resolved = Engine::AppFolders::ResolvePath(appDir);
  std::error_code ec;
  struct Remedy {
    std::function<bool()> applies;
    std::function<std::string()> line;
  };
  const Remedy remedies[] = {
      {[&] { return fs::is_regular_file(app / "pack.sh", ec); },
       [&] {
         const std::string script = ShellWord(Below(appDir, "pack.sh"));
         return "run " + (Executable(app / "pack.sh") ? script : "sh " + script) + " to pack it";
       }},
      {[&] {
         return !resolved.empty() && fs::path(resolved).filename() == "demo" &&
                fs::is_regular_file(fs::path(resolved).parent_path() / "scripts" / "demo.sh", ec);
       },
       [&] {
         return "run " + ShellWord((app / ".." / "scripts" / "demo.sh").lexically_normal().string()) +
                ", which packs the demo and runs it";
       }},
      {[&] { return fs::is_directory(app / "content-src", ec); },
       [&] { return "pack it with: arbo pack " + ShellWord(Below(appDir, "content-src")) + " " + folder; }},
      {[] { return true; }, [&] { return "pack it with: arbo pack SRC " + folder; }},
  };
  for (const Remedy& r : remedies)
    if (r.applies()) return missing + " is missing: the app's main content is not packed; " + r.line();
  return {};
}

bool MainContent::Check(const std::string& appDir, const std::string& firstScene, std::string& error) {
  if (!Needed(appDir, firstScene)) return true;
  const std::string missing = MissingFile(appDir);
  if (missing.empty()) return true;
  error = Advice(appDir, missing);
  return false;
}

}  // namespace Arbo
