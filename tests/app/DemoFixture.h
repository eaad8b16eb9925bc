#pragma once
// The demo app laid out as scripts/demo.sh lays it out: a copy of demo/ with its
// main content packed into the shipped data, and a served folder holding the
// sub-game's content where the content-address rule points and the catalogue
// answer naming the server. The runner tests and the start-up benchmark use it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "content/packages/ContentPacker.h"
#include "engine/core/Format.h"

namespace DemoFixture {

namespace fs = std::filesystem;

// demogame's version in demo/server/summary.json and demo/game-src/pack.json, and
// the version the update publishes.
inline constexpr int kGameVersion = 1;
inline constexpr int kUpdateVersion = 2;
// Where the content-address rule puts a version of demogame's content below the server's base.
inline std::string GameContent(int version) { return "game/demogame/" + Engine::Format::Int(version) + "/AssetBundle"; }
inline const std::string kGameContent = GameContent(kGameVersion);
// demogame's packages (demo/game-src/pack.json): its scripts, and its board scene, which needs them.
inline const std::string kGamePackage = "demogame/main";
inline const std::string kBoardPackage = "demogame/board";
// The line of demogame's GameMain that names its content version.
inline std::string VersionLine(int version) { return "local CONTENT_VERSION = " + Engine::Format::Int(version); }

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Copies demo/ (without any packed output) to app and packs its main content there.
inline bool MakeApp(const fs::path& source, const fs::path& app) {
  std::error_code ec;
  fs::create_directories(app, ec);
  for (const char* entry : {"Resources", "app.json", "plugin.json"}) {
    fs::copy(source / "demo" / entry, app / entry, fs::copy_options::recursive, ec);
    if (ec) return false;
  }
  // The launch screen's fonts, as scripts/demo.sh gives them: the installed one under both names.
  const fs::path font = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  if (fs::is_regular_file(font)) {
    fs::create_directories(app / "Resources/Font", ec);
    for (const char* name : {"simhei.ttc", "SourceHanSansSC-Bold.ttc"}) fs::copy_file(font, app / "Resources/Font" / name, ec);
  }
  return Arbo::PackContent((source / "demo/content-src").string(),
                           (app / "StreamingAssets/AssetBundle/mainapp").string());
}

// The sub-game's content, packed below served where the content-address rule points.
inline bool MakeServedContent(const fs::path& source, const fs::path& served) {
  return Arbo::PackContent((source / "demo/game-src").string(), (served / kGameContent).string());
}

// The update as scripts/demo.sh publishes it: demo/game-src copied to work, its
// version and the version line of its GameMain changed (so only the scripts'
// package differs), packed below served beside the first version.
inline bool MakeServedUpdate(const fs::path& source, const fs::path& work, const fs::path& served) {
  const fs::path tree = work / ("game-src-" + Engine::Format::Int(kUpdateVersion));
  std::error_code ec;
  fs::copy(source / "demo/game-src", tree, fs::copy_options::recursive, ec);
  if (ec) return false;
  nlohmann::ordered_json list = nlohmann::ordered_json::parse(ReadText(tree / "pack.json"), nullptr, false);
  if (!list.is_object() || list["version"] != kGameVersion) return false;
  list["version"] = kUpdateVersion;
  const fs::path script = tree / "Assets/Game/demogame/LuaScripts/GameMain.lua.txt";
  std::string text = ReadText(script);
  const size_t at = text.find(VersionLine(kGameVersion) + "\n");
  if (at == std::string::npos) return false;
  text.replace(at, VersionLine(kGameVersion).size(), VersionLine(kUpdateVersion));
  return WriteText(tree / "pack.json", list.dump(2)) && WriteText(script, text) &&
         Arbo::PackContent(tree.string(), (served / GameContent(kUpdateVersion)).string());
}

// The catalogue answer at served/summary (the request's path; its query is not part of
// it), its content-server fields naming base ("http://127.0.0.1:<port>/") and demogame
// at gameVersion.
inline bool WriteCatalogue(const fs::path& source, const fs::path& served, const std::string& base,
                           int gameVersion = kGameVersion) {
  std::string catalogue = ReadText(source / "demo/server/summary.json");
  const std::string placeholder = "@SERVER@";
  for (size_t at = catalogue.find(placeholder); at != std::string::npos;
       at = catalogue.find(placeholder, at + base.size()))
    catalogue.replace(at, placeholder.size(), base);
  nlohmann::ordered_json answer = nlohmann::ordered_json::parse(catalogue, nullptr, false);
  if (!answer.is_object() || !answer["gameconfig"]["demogame"].is_object()) return false;
  answer["gameconfig"]["demogame"]["version"] = gameVersion;
  std::error_code ec;
  fs::create_directories(served, ec);
  return WriteText(served / "summary", answer.dump(2));
}

}  // namespace DemoFixture
