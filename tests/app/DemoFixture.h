#pragma once
// The demo app laid out as scripts/demo.sh lays it out: a copy of demo/ with its
// main content packed into the shipped data, and a served folder holding the
// sub-game's content where the content-address rule points and the catalogue
// answer naming the server. The runner tests and the start-up benchmark use it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/ContentPacker.h"

namespace DemoFixture {

namespace fs = std::filesystem;

// demogame's version in demo/server/summary.json and demo/game-src/pack.json.
inline const std::string kGameVersion = "1";
// Where the content-address rule puts demogame's content below the server's base.
inline const std::string kGameContent = "game/demogame/" + kGameVersion + "/AssetBundle";
// demogame's one package (demo/game-src/pack.json): its scripts and its board scene.
inline const std::string kGamePackage = "demogame/main";

// Copies demo/ (without any packed output) to app and packs its main content there.
inline bool MakeApp(const fs::path& source, const fs::path& app) {
  std::error_code ec;
  fs::create_directories(app, ec);
  for (const char* entry : {"Resources", "app.json", "plugin.json"}) {
    fs::copy(source / "demo" / entry, app / entry, fs::copy_options::recursive, ec);
    if (ec) return false;
  }
  return Arbo::PackContent((source / "demo/content-src").string(),
                           (app / "StreamingAssets/AssetBundle/mainapp").string());
}

// The sub-game's content, packed below served where the content-address rule points.
inline bool MakeServedContent(const fs::path& source, const fs::path& served) {
  return Arbo::PackContent((source / "demo/game-src").string(), (served / kGameContent).string());
}

// The catalogue answer at served/summary (the request's path; its query is not part of
// it), its content-server fields naming base ("http://127.0.0.1:<port>/").
inline bool WriteCatalogue(const fs::path& source, const fs::path& served, const std::string& base) {
  std::ifstream in(source / "demo/server/summary.json", std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  std::string catalogue = text.str();
  const std::string placeholder = "@SERVER@";
  for (size_t at = catalogue.find(placeholder); at != std::string::npos;
       at = catalogue.find(placeholder, at + base.size()))
    catalogue.replace(at, placeholder.size(), base);
  std::error_code ec;
  fs::create_directories(served, ec);
  std::ofstream out(served / "summary", std::ios::binary | std::ios::trunc);
  out << catalogue;
  return static_cast<bool>(out);
}

}  // namespace DemoFixture
