/*
 * Pins down which names may be joined under a content root and what callers get when a name is
 * refused. The first tests call ContentPath directly: a refusal returns false, clears the output
 * and logs a reason. The later ones go through Common, whose path rules turn the same refusals
 * into an empty string. The fixture supplies the installed and shipped folders, the hot-fix switch
 * and the captured log, and the loops over cases clear that log each turn so that a message
 * belongs to the case that caused it.
 */
#include "content/paths/ContentPath.h"

#include "content/paths/Common.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "tests/content/ContentFixture.h"

namespace ContentTest {
namespace {

using ContentPathTest = ContentFixture;

// The name is a std::string and not a C string so that a case can carry a NUL in its middle.
struct NameCase {
  std::string name;
  const char* reason;  // part of the refusal log; null when accepted
};

// The reasons also fix the order of the checks: "..\b" holds a backslash too but is reported for
// its "..", and "/etc/passwd" is reported as absolute, not for the empty part before its slash.
// "a..b" is refused although it climbs nowhere, because the check looks for the two dots anywhere
// in the text. "." and "./." name the root itself, which Join does not count as lying inside.
const NameCase kNames[] = {
    {"mainapp", nullptr},
    {"mainapp/launch", nullptr},
    {"ResourcesManifest.cfg", nullptr},
    {"a.b-c_d", nullptr},
    {"", "empty name"},
    {"/etc/passwd", "absolute path"},
    {"..", "holds \"..\""},
    {"../outside", "holds \"..\""},
    {"a/../../b", "holds \"..\""},
    {"a..b", "holds \"..\""},
    {"a\\b", "backslash"},
    {"..\\b", "holds \"..\""},
    {"C:evil", "drive prefix"},
    {"c:/evil", "drive prefix"},
    {std::string("a\0b", 3), "NUL"},
    {"a//b", "empty path component"},
    {"a/", "empty path component"},
    {".", "resolves outside"},
    {"./.", "resolves outside"},
};

TEST_F(ContentPathTest, JoinRefusesEveryNameThatCouldLeaveItsRoot) {
  const std::string root = Installed().string();
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    ClearLog();
    // A non-empty start value shows that a refusal clears the output instead of leaving it as it
    // was.
    std::string out = "untouched";
    const bool joined = ContentPath::Join(root, c.name, out);
    if (c.reason == nullptr) {
      EXPECT_TRUE(joined);
      EXPECT_EQ(out, root + "/" + c.name);
      EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
    } else {
      EXPECT_FALSE(joined);
      EXPECT_EQ(out, "");
      EXPECT_TRUE(HasError("ContentPath.Join: refused name")) << c.reason;
      EXPECT_TRUE(HasError(c.reason));
    }
  }
}

TEST_F(ContentPathTest, ARefusedNameIsLoggedWholeWithItsControlCharactersEscaped) {
  std::string out;
  // The length 21 keeps the text behind the NUL: 4 for "game", 1 for the newline, 13 for "Error:
  // forged", then the NUL, the slash and the x. A newline logged raw would put "Error: forged" at
  // the start of a log line of its own.
  EXPECT_FALSE(ContentPath::Join(Installed().string(), std::string("game\nError: forged\0/x", 21), out));
  EXPECT_TRUE(HasError("ContentPath.Join: refused name \"game\\nError: forged\\0/x\" under " + Installed().string() +
                       ": holds a NUL"));
}

TEST_F(ContentPathTest, JoinFollowsLinksAndRefusesOnesLeadingOut) {
  const fs::path root = Installed();
  fs::create_directories(root / "mainapp");
  fs::create_directories(mRoot / "elsewhere");
  fs::create_directory_symlink(mRoot / "elsewhere", root / "mainapp" / "link");
  fs::create_directory_symlink(root / "mainapp", root / "inside");
  std::string out;
  // No x.cfg exists in either folder, so links are followed even when the last part is missing.
  // This name resolves to elsewhere/x.cfg, while inside/x.cfg below resolves to mainapp/x.cfg,
  // still under the root.
  EXPECT_FALSE(ContentPath::Join(root.string(), "mainapp/link/x.cfg", out));
  EXPECT_TRUE(HasError("resolves outside the folder"));
  EXPECT_TRUE(ContentPath::Join(root.string(), "inside/x.cfg", out));
  EXPECT_FALSE(ContentPath::Join("", "x", out));
  EXPECT_TRUE(HasError("no root folder"));
}

TEST_F(ContentPathTest, JoinFolderTakesOneFolderNameOnly) {
  std::string out;
  EXPECT_TRUE(ContentPath::JoinFolder("/r", "game001", out));
  EXPECT_EQ(out, "/r/game001");
  // Join accepts a name with a slash, such as mainapp/launch; JoinFolder does not.
  EXPECT_FALSE(ContentPath::JoinFolder("/r", "game/001", out));
  EXPECT_TRUE(HasError("not a single folder name"));
}

TEST_F(ContentPathTest, AllowsWriteOnlyInsideTheRoot) {
  const std::string root = Installed().string();
  // The root itself may be written to, whereas Join refuses a name that resolves to it.
  EXPECT_TRUE(ContentPath::AllowsWrite("Op", root, root));
  EXPECT_TRUE(ContentPath::AllowsWrite("Op", root + "/mainapp/x", root));
  // The text begins with the root but resolves to a sibling of it, so comparing prefixes alone
  // would let it pass.
  EXPECT_FALSE(ContentPath::AllowsWrite("Op", root + "/../x", root));
  EXPECT_TRUE(HasError("Op refused: outside the content folder"));
  EXPECT_FALSE(ContentPath::AllowsWrite("Op", (Shipped() / "x").string(), root));
  EXPECT_FALSE(ContentPath::AllowsWrite("Op", "", root));
}

TEST_F(ContentPathTest, RootsAreBuiltOnTheEngineFolders) {
  EXPECT_EQ(Common::PATH(), (mDataDir / "files" / "AssetBundle").string());
  EXPECT_EQ(Common::INITIAL_PATH(), (mAppDir / "StreamingAssets" / "AssetBundle").string());
  EXPECT_EQ(Common::CACHE_PATH(), Common::PATH() + "/Cache");
  EXPECT_EQ(Common::MAIN_CONFIG_NAME_ARRAY, (std::vector<std::string>{"AssetBundle", "ResourcesManifest.cfg"}));
}

TEST_F(ContentPathTest, PathRulesLowerTheGameAndFollowIsNeedHotFix) {
  const std::string installed = Common::PATH(), shipped = Common::INITIAL_PATH(), cache = Common::CACHE_PATH();
  // Only the game is lowered; the file name keeps its case.
  EXPECT_EQ(Common::GetFileFullName("ResourcesManifest.cfg", "Game001"), installed + "/game001/ResourcesManifest.cfg");
  EXPECT_EQ(Common::GetInitialFileFullName("AssetBundle", "MainApp"), shipped + "/mainapp/AssetBundle");
  EXPECT_EQ(Common::GetCacheFileFullName("DownloadCache.cfg", "GAME001"), cache + "/game001/DownloadCache.cfg");
  // A package name already starts with its game's folder, so that folder appears twice in the full
  // path.
  EXPECT_EQ(Common::GetFileFullName("game001/pack", "game001"), installed + "/game001/game001/pack");
  SetHotFix(false);
  // With hot fix off, the same rule that named the installed folder names the shipped one.
  EXPECT_EQ(Common::GetFileFullName("AssetBundle", "Game001"), shipped + "/game001/AssetBundle");
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(ContentPathTest, PathRulesAnswerEmptyForRefusedNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"ResourcesManifest.cfg", "../evil"}, {"ResourcesManifest.cfg", ""},   {"ResourcesManifest.cfg", "/abs"},
      {"ResourcesManifest.cfg", "a/b"},     {"../../prefs.sqlite", "game"}, {"x\\y", "game"},
      {"", "game"},                          {"C:x", "game"},
  };
  for (const auto& [file, game] : cases) {
    SCOPED_TRACE(file + " | " + game);
    ClearLog();
    EXPECT_EQ(Common::GetFileFullName(file, game), "");
    EXPECT_EQ(Common::GetInitialFileFullName(file, game), "");
    EXPECT_EQ(Common::GetCacheFileFullName(file, game), "");
    // Three calls give three messages: each rule logs its refusal once, whether the game or the
    // file name is at fault.
    EXPECT_EQ(LogCount("ContentPath.Join: refused name"), 3);
  }
}

TEST_F(ContentPathTest, DownloadUrlGetsOneSlashBeforeTheFolder) {
  EXPECT_EQ(Common::CalcAssetBundleDownloadURL("http://res.example/app"), "http://res.example/app/AssetBundle/");
  EXPECT_EQ(Common::CalcAssetBundleDownloadURL("http://res.example/app/"), "http://res.example/app/AssetBundle/");
  EXPECT_EQ(Common::CalcAssetBundleDownloadURL(""), "/AssetBundle/");
}

TEST_F(ContentPathTest, HierarchyPathJoinsNamesFromTheRoot) {
  auto* root = Engine::GameObject::Create("Canvas");
  auto* panel = Engine::GameObject::Create("Panel");
  auto* button = Engine::GameObject::Create("Button");
  panel->SetParent(root);
  button->SetParent(panel);
  EXPECT_EQ(Common::CalcTransformHierarchyPath(button->GetComponent<Engine::Transform>()), "Canvas/Panel/Button");
  EXPECT_EQ(Common::CalcTransformHierarchyPath(root->GetComponent<Engine::Transform>()), "Canvas");
  EXPECT_EQ(Common::CalcTransformHierarchyPath(nullptr), "");
}

}  // namespace
}  // namespace ContentTest
