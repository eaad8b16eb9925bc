/*
 * Exercises loading built-in assets by path: a path without its extension is matched to a file,
 * decoded into the asset type the file calls for, and shared for as long as someone holds it. The
 * tests write files into a resource folder and load them back, typed or untyped, checking both the
 * result and the error log. The log matters because an asset of another type answers null
 * silently, while a refused path or a malformed file answers null with an error.
 */
#include "engine/assets/Resources.h"

#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "tests/engine/assets/AssetTestTypes.h"

namespace AssetTest {
namespace {

using Engine::Resources;

class ResourcesTest : public AssetFixture {};

TEST_F(ResourcesTest, LoadsEveryKindByPathWithoutExtension) {
  // Holds a zero and a 255, so a loader that stopped at a terminator or repaired the text would
  // not give back the same bytes.
  const std::vector<uint8_t> binary = {0, 1, 2, 255};
  WriteResource("Texts/a.txt", "alpha");
  WriteResource("Data/b.json", "{\"k\": 1}");
  WriteResource("LuaScripts/CommonMain.lua", "print(1)");
  WriteResource("Bin/c.bytes", std::string(binary.begin(), binary.end()));
  WriteResource("d.xml", "<x/>");
  WriteResource("Tables/e.csv", "a,b");
  WriteResource("SettingAsset.asset", R"({"type": "GameSettings", "fields": {"title": "T"}})");
  // The file name and the name inside differ on purpose: the asset is called "_Tree_" after the
  // file, while the template's root keeps "Tree".
  WriteResource("Prefabs/_Tree_.prefab", R"({"name": "Tree"})");
  WriteResource("Images/i.png", Png(1, 1, {1, 2, 3, 4}));
  WriteResource("Images/j.jpg", Jpg(8, 4));

  struct Case {
    std::string path;
    // A reference, because types are compared by address below; a copy would never match.
    const Engine::TypeInfo& type;
    std::string name;
  };
  const Case cases[] = {
      {"Texts/a", Engine::TextAsset::StaticType(), "a"},
      {"Data/b", Engine::TextAsset::StaticType(), "b"},
      {"LuaScripts/CommonMain", Engine::TextAsset::StaticType(), "CommonMain"},
      {"Bin/c", Engine::TextAsset::StaticType(), "c"},
      {"d", Engine::TextAsset::StaticType(), "d"},
      {"Tables/e", Engine::TextAsset::StaticType(), "e"},
      {"SettingAsset", GameSettings::StaticType(), "SettingAsset"},
      {"Prefabs/_Tree_", Engine::GameObjectTemplate::StaticType(), "_Tree_"},
      {"Images/i", Engine::Texture2D::StaticType(), "i"},
      {"Images/j", Engine::Texture2D::StaticType(), "j"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto byType = Resources::Load(c.path, c.type);
    ASSERT_NE(byType, nullptr);
    // Demands the exact type, not merely one that converts to it.
    EXPECT_EQ(&byType->GetType(), &c.type);
    EXPECT_EQ(byType->GetName(), c.name);
    EXPECT_EQ(Resources::Load(c.path), byType);  // any asset: the same one
    EXPECT_TRUE(Resources::Exists(c.path));
  }
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Texts/a")->text(), "alpha");
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Bin/c")->bytes(), binary);
  EXPECT_EQ(Resources::Load<GameSettings>("SettingAsset")->title, "T");
  EXPECT_EQ(Resources::Load<Engine::GameObjectTemplate>("Prefabs/_Tree_")->root()["name"], "Tree");
  auto jpg = Resources::Load<Engine::Texture2D>("Images/j");
  EXPECT_EQ(jpg->width(), 8);
  EXPECT_EQ(jpg->height(), 4);
  // Stands before the lookups that fail, so it speaks only for the loads that succeeded.
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_EQ(Resources::Load("Texts/missing"), nullptr);
  EXPECT_FALSE(Resources::Exists("Texts/missing"));
  // An extension is appended to whatever is given, so this looks for names such as
  // "Texts/a.txt.txt".
  EXPECT_EQ(Resources::Load("Texts/a.txt"), nullptr);  // the extension is never part of the path
}

TEST_F(ResourcesTest, PathWithADotGetsAnExtensionAppended) {
  WriteResource("LuaScripts/CommonMain.lua.txt", "dotted");
  WriteResource("LuaScripts/CommonMain.lua", "plain");
  // The path names an existing file exactly, yet it must find CommonMain.lua.txt, because an
  // extension is still added to it.
  auto dotted = Resources::Load<Engine::TextAsset>("LuaScripts/CommonMain.lua");
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(dotted->text(), "dotted");
  // Only the last extension is taken off for the name.
  EXPECT_EQ(dotted->GetName(), "CommonMain.lua");
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("LuaScripts/CommonMain")->text(), "plain");
}

TEST_F(ResourcesTest, ExtensionsAreTriedInOrderAndTheTypeChoosesAmongThem) {
  WriteResource("Both.json", "json");
  WriteResource("Both.txt", "txt");
  WriteResource("Pic.png", Png(2, 1, {0, 0, 0, 255, 9, 9, 9, 255}));
  WriteResource("Pic.lua", "lua");
  // The .json file was written first, so it is the fixed order of extensions that picks .txt, not
  // the age of the files.
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Both")->text(), "txt");
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Pic")->text(), "lua");
  // With no type asked for, the first extension in the order wins, and .lua comes before .png.
  // Asking for a Texture2D passes over the script and reaches the picture.
  EXPECT_EQ(Resources::Load("Pic")->GetType().name, "TextAsset");
  ASSERT_NE(Resources::Load<Engine::Texture2D>("Pic"), nullptr);
  EXPECT_EQ(Resources::Load<Engine::Texture2D>("Pic")->width(), 2);
}

TEST_F(ResourcesTest, AnAssetOfAnotherTypeIsNone) {
  WriteResource("Texts/a.txt", "alpha");
  WriteResource("Other.asset", R"({"type": "OtherSettings", "fields": {"x": 3}})");
  WriteResource("Tree.prefab", R"({"name": "Tree"})");
  EXPECT_EQ(Resources::Load<Engine::Texture2D>("Texts/a"), nullptr);
  EXPECT_EQ(Resources::Load<Engine::GameObjectTemplate>("Texts/a"), nullptr);
  // A sibling type does not match, but the shared base ScriptableObject does, as the last lookup
  // shows.
  EXPECT_EQ(Resources::Load<GameSettings>("Other"), nullptr);
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Tree"), nullptr);
  ASSERT_NE(Resources::Load<OtherSettings>("Other"), nullptr);
  EXPECT_EQ(Resources::Load<OtherSettings>("Other")->x, 3);
  EXPECT_NE(Resources::Load<Engine::ScriptableObject>("Other"), nullptr);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheFolderAreRefused) {
  // Lies beside the resource folder, so "../secret" with .txt appended would really reach it if
  // the path were followed.
  WriteAppFile("secret.txt", "outside");
  WriteResource("Sub/inner.txt", "inner");
  // The second path first goes down and then up twice, so looking at the start alone would miss
  // it. "Sub\\inner" would name an existing file if the backslash were taken as a separator. The
  // empty path is refused too.
  const char* refused[] = {"../secret", "Sub/../../secret", "..", "/etc/hostname", "Sub\\inner", ""};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    ClearLog();
    EXPECT_EQ(Resources::Load(path), nullptr);
    EXPECT_FALSE(Resources::Exists(path));
    // One line from Load and one from Exists, so both check the path.
    EXPECT_EQ(ErrorsWith({"refused path"}), 2);
  }
  EXPECT_NE(Resources::Load("Sub/inner"), nullptr);
  WriteResource("Sub/..dots...txt", "dots");  // dots inside a name are no way out
  // With .txt appended this is the file just written; only a path part that is exactly ".." counts
  // as a step up.
  EXPECT_NE(Resources::Load("Sub/..dots.."), nullptr);
}

TEST_F(ResourcesTest, AssetsAreSharedWhileHeldAndReadAgainAfter) {
  WriteResource("Texts/a.txt", "first");
  auto a = Resources::Load<Engine::TextAsset>("Texts/a");
  auto b = Resources::Load<Engine::TextAsset>("Texts/a");
  EXPECT_EQ(a, b);
  EXPECT_EQ(Resources::Load("Texts/a"), a);
  std::weak_ptr<Engine::TextAsset> weak = a;
  // Both holders have to go before the weak pointer can expire; the untyped load above kept
  // nothing.
  a.reset();
  b.reset();
  EXPECT_TRUE(weak.expired());  // the cache does not keep assets alive
  // Written only after the asset is gone; while it was held, a load would have answered the shared
  // object.
  WriteResource("Texts/a.txt", "second");
  EXPECT_EQ(Resources::Load<Engine::TextAsset>("Texts/a")->text(), "second");
}

TEST_F(ResourcesTest, MalformedFilesAreLoggedWithTheFileAndAnswerNone) {
  struct Case {
    std::string file, path, content, why;
  };
  // The cases fail at different stages: JSON that ends early, a prefab that is a list, an asset
  // file with no type or one nobody knows, a component type used as an asset, and bytes that are
  // no picture. Each has its own path, so files left from earlier cases do not interfere.
  const Case cases[] = {
      {"Prefabs/Broken.prefab", "Prefabs/Broken", "{\"name\": ", "parse_error"},
      {"Prefabs/List.prefab", "Prefabs/List", "[1, 2]", "top level"},
      {"Bad.asset", "Bad", "{\"type\": \"GameSettings\", ", "parse_error"},
      {"Nameless.asset", "Nameless", "{\"fields\": {}}", "\"type\""},
      {"Unknown.asset", "Unknown", R"({"type": "NoSuchSettings"})", "NoSuchSettings"},
      {"NotAsset.asset", "NotAsset", R"({"type": "Mover"})", "unknown asset type"},
      {"Broken.png", "Broken", "not a picture", "Broken.png"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    ClearLog();
    WriteResource(c.file, c.content);
    EXPECT_EQ(Resources::Load(c.path), nullptr);
    // File and reason have to stand in the same line, and it may appear only once.
    EXPECT_EQ(ErrorsWith({"Resources/" + c.file, c.why}), 1);
  }
}

TEST_F(ResourcesTest, AParseErrorQuotingALongTextIsLoggedCut) {
  // The parser's message repeats the token it stopped in: here a text of 100,000 bytes.
  for (const char* file : {"Prefabs/Long.prefab", "Long.asset"}) {
    SCOPED_TRACE(file);
    ClearLog();
    // JSON forbids a raw newline inside a string, so the parser stops there with all the x
    // characters already in its token.
    WriteResource(file, "{\"name\": \"" + std::string(100000, 'x') + "\n\"}");
    const std::string path = file;
    // Cuts the extension off: "Prefabs/Long.prefab" is loaded as "Prefabs/Long".
    EXPECT_EQ(Resources::Load(path.substr(0, path.rfind('.'))), nullptr);
    const std::vector<std::string> errors = LogOf(Engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Twice the quote limit leaves room for the file name and the message around the cut text.
    EXPECT_LT(errors[0].size(), 2 * Engine::Log::kQuoteBytes);
    // The line must carry a byte count, so a reader can see that something was cut.
    EXPECT_NE(errors[0].find(" bytes)"), std::string::npos);
  }
}

TEST_F(ResourcesTest, AssetFieldsAreSetAndBadFieldsLoggedWhileTheRestLoads) {
  WriteResource("Notes/n.txt", "notes");
  // "level" gets a text where a number belongs, "speed" is no field of this type, and "tint"
  // leaves out two channels.
  WriteResource("Game.asset", R"({
    "type": "GameSettings",
    "fields": {
      "title": "Hollow",
      "level": "high",
      "names": ["a", "b"],
      "speed": 3,
      "tint": {"r": 0.5, "a": 0.25},
      "notes": {"asset": "Notes/n"}
    }
  })");
  auto game = Resources::Load<GameSettings>("Game");
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->title, "Hollow");
  EXPECT_EQ(game->level, 0);
  EXPECT_EQ(game->names, (std::vector<std::string>{"a", "b"}));
  // The channels missing from the file stay at 1 and are not zeroed.
  EXPECT_EQ(game->tint, (Engine::Color{0.5f, 1, 1, 0.25f}));
  ASSERT_NE(game->notes, nullptr);
  // A reference inside an asset goes through the same sharing as a direct load.
  EXPECT_EQ(game->notes, Resources::Load<Engine::TextAsset>("Notes/n"));
  EXPECT_EQ(ErrorsWith({"Resources/Game.asset", "\"level\""}), 1);
  EXPECT_EQ(ErrorsWith({"Resources/Game.asset", "\"speed\"", "unknown field"}), 1);
  // The partly given colour is not an error, so the two bad fields account for the whole log.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 2u);
}

TEST_F(ResourcesTest, AnAssetThatReferencesItselfLoadsWithoutTheReference) {
  // The reference is met while the asset is still being loaded. Following it would start the same
  // load again, so it has to be noticed and dropped.
  WriteResource("Loop.asset", R"({"type": "GameSettings", "fields": {"title": "L", "next": {"asset": "Loop"}}})");
  auto loop = Resources::Load<GameSettings>("Loop");
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->title, "L");
  EXPECT_EQ(loop->next, nullptr);
  EXPECT_EQ(ErrorsWith({"Resources/Loop.asset", "references itself"}), 1);
}

TEST_F(ResourcesTest, PngPixelsAreRgbaRowsFromTheTop) {
  // Red and green form the top row, blue and a mixed pixel the bottom one. The blue has alpha 0
  // and must keep its 255, which shows that colours are not multiplied by alpha.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  WriteResource("Images/quad.png", Png(2, 2, rgba));
  auto quad = Resources::Load<Engine::Texture2D>("Images/quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->width(), 2);
  EXPECT_EQ(quad->height(), 2);
  EXPECT_EQ(quad->pixels(), rgba);
}

TEST_F(ResourcesTest, DecodeMakesAssetsFromBytesByExtension) {
  // The first argument gives the type and the name; the last only says in error lines where the
  // bytes came from.
  auto text = Resources::Decode("Main.lua.txt", {0xEF, 0xBB, 0xBF, 'x'}, "pack/Main.lua.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetName(), "Main.lua");
  EXPECT_EQ(std::static_pointer_cast<Engine::TextAsset>(text)->text(), "x");  // byte-order mark dropped
  // The raw bytes keep the mark, so they count 4 while the text is one character.
  EXPECT_EQ(std::static_pointer_cast<Engine::TextAsset>(text)->bytes().size(), 4u);
  EXPECT_EQ(Resources::Decode("Song.ogg", {1, 2}, "pack/Song.ogg"), nullptr);
  EXPECT_EQ(ErrorsWith({"pack/Song.ogg", "unknown file type"}), 1);
}

}  // namespace
}  // namespace AssetTest
