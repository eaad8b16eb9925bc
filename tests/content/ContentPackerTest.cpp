/*
 * Packs small source trees with Arbo::PackContent and checks the game folders it writes by their
 * bytes, with outside tools (unzip, zipinfo, xz) and through the engine's own loaders. The fixture
 * writes the same tree and packing list for each test; PackContent reads pack.json in the source
 * folder unless a third argument names another list. Most tests pack into game001 under the
 * installed root, because the loaders in Common find a game there by its name. A refused pack is
 * judged by its false result, the text in the error log and what is left on disk.
 */
#include "content/packages/ContentPacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <map>

#include "content/paths/Common.h"
#include "content/paths/ContentPath.h"
#include "content/paths/ResourcesManifest.h"
#include "content/paths/ResourcesPackages.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/TextAsset.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Material.h"
#include "engine/types/EngineTypes.h"
#include "engine/ui/text/Font.h"
#include "framework/FrameworkTypes.h"
#include "framework/dynamic/DynamicAssetData.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestSounds.h"
#include "framework/files/CryptUtils.h"
#include "tests/content/ContentFixture.h"
#include "tests/framework/ExternalTools.h"

namespace ContentTest {
namespace {

using ArboTest::Quote;
using ArboTest::RunTool;

// A sub-game's tree: a package with a folder and a scene, one it depends on
// through a third, and one packed compressed.
constexpr const char* kList = R"({
  "game": "Game001",
  "version": 12,
  "packages": [
    {"name": "game001/Main", "assets": ["Assets/Game/Game001/Prefabs", "Assets/Game/Game001/Scenes/Game001_Main.scene"],
     "dependencies": ["game001/ui"], "loadOrder": 1},
    {"name": "game001/ui", "assets": ["Assets/Game/Game001/UI/panel.txt"], "dependencies": ["game001/common"],
     "embedded": true},
    {"name": "game001/common", "assets": ["Assets/Game/Game001/Common"], "compress": true, "loadOrder": 0}
  ],
  "groups": [{"name": "Launch", "assets": ["Assets/Game/Game001/Prefabs", "Assets/Game/Game001/UI/panel.txt"]}]
})";

// Holds a source tree and an output path for each test. The output folder is not created here, so
// a test can tell whether a pack made it.
class ContentPackerTest : public ContentFixture {
 protected:
  // The tree mixes upper and lower case in folders, names and one extension, so the tests can see
  // where paths are lowered and where the original spelling is kept.
  void SetUp() override {
    ContentFixture::SetUp();
    mSrc = mRoot / "src";
    mOut = Installed() / "game001";
    WriteFile(mSrc / "Assets/Game/Game001/Prefabs/Hero.prefab", R"({"name": "Hero", "components": []})");
    WriteFile(mSrc / "Assets/Game/Game001/Prefabs/Sub/Tree.PREFAB", R"({"name": "Tree", "components": []})");
    // Lies inside a folder that the list packs whole. The expected asset lists do not hold it, so
    // the packer has to pass over it without a warning.
    WriteFile(mSrc / "Assets/Game/Game001/Prefabs/.DS_Store", "litter");
    WriteFile(mSrc / "Assets/Game/Game001/Scenes/Game001_Main.scene", R"({"name": "Game001_Main", "objects": []})");
    // The packing list does not name this file. The manifest is still expected to link it to the
    // scene that it sits beside.
    WriteFile(mSrc / "Assets/Game/Game001/Scenes/Game001_Main.sceneConfig.txt", "{}");
    WriteFile(mSrc / "Assets/Game/Game001/UI/panel.txt", "panel text");
    // This text has to shrink when packed, since a test expects the compressed form to be smaller
    // than the package.
    WriteFile(mSrc / "Assets/Game/Game001/Common/words.txt", ArboTest::WordText(200000, 7));
    WriteFile(mSrc / "pack.json", kList);
  }

  // Works out the checksum with zlib directly, so the manifest's value is compared with one the
  // packer had no part in. The length is cast to uInt, which limits one call to less than 4 GiB.
  static uint32_t ZlibCrc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  }

  // mSrc is the tree to pack, kept outside the installed root. mOut is the game's folder inside
  // it.
  fs::path mSrc, mOut;
};

// Checks the folder as a whole: which files exist, what the manifest records of each package, and
// what the package groups list. No warning may be logged for a well-formed tree.
TEST_F(ContentPackerTest, PacksATreeIntoAGameFolder) {
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
  EXPECT_TRUE(LogOf(Engine::LogLevel::Warning).empty());
  for (const char* file : {"AssetBundle", "ResourcesManifest.cfg", "ResourcesPackage.cfg", "game001/main",
                           "game001/ui", "game001/common", "game001/common.7z"})
    EXPECT_TRUE(fs::is_regular_file(mOut / file)) << file;
  // Only the package marked "compress" gets a second, compressed file, and this one is not marked.
  EXPECT_FALSE(fs::exists(mOut / "game001/ui.7z"));

  auto manifest = Common::LoadResourcesManifest("game001");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->RawData->Version, 12u);
  std::vector<std::string> order;
  for (const auto& [name, bundle] : *manifest->RawData->AssetBundles) order.push_back(name);
  // Records keep the order of the packing list, not that of the alphabet or of loadOrder, and
  // "game001/Main" has become lower case.
  EXPECT_EQ(order, (std::vector<std::string>{"game001/main", "game001/ui", "game001/common"}));
  for (const std::string& name : order) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(mOut / name);
    auto record = manifest->Find(name);
    EXPECT_EQ(record->AssetBundleName, name);
    // Checksum and size are those of the whole package file on disk, not of the assets inside it.
    EXPECT_EQ(record->Crc, ZlibCrc(bytes));
    EXPECT_EQ(record->Size, static_cast<int64_t>(bytes.size()));
  }
  auto main = manifest->Find("game001/main");
  // A folder in the list stands for the files below it at any depth. Asset paths are lowered,
  // extension included, so Tree.PREFAB is listed as tree.prefab.
  EXPECT_EQ(main->Assets, (std::vector<std::string>{"assets/game/game001/prefabs/hero.prefab",
                                                    "assets/game/game001/prefabs/sub/tree.prefab"}));
  // Scenes are kept apart from the other assets and, unlike them, keep the spelling of the source
  // path.
  EXPECT_EQ(main->Scenes, std::vector<std::string>{"Assets/Game/Game001/Scenes/Game001_Main.scene"});
  EXPECT_EQ(main->LoadOrder, 1);
  // The list gives no loadOrder for this package, so 255 is the default. An explicit 0, as
  // game001/common has, is a value of its own.
  EXPECT_EQ(manifest->Find("game001/ui")->LoadOrder, 255);
  EXPECT_TRUE(manifest->Find("game001/ui")->IsEmbeded);
  auto common = manifest->Find("game001/common");
  EXPECT_TRUE(common->IsCompress);
  // Size is that of the plain package and CompressSize that of the .7z beside it, and both files
  // stay in the folder.
  EXPECT_EQ(common->CompressSize, static_cast<int64_t>(fs::file_size(mOut / "game001/common.7z")));
  EXPECT_LT(common->CompressSize, common->Size);
  EXPECT_EQ(manifest->GetAssetBundleNameBySceneLevelName("Game001_Main"), "game001/main");
  auto scene = manifest->FindScene("Game001_Main");
  EXPECT_EQ(scene->SceneConfigPath, "Assets/Game/Game001/Scenes/Game001_Main.sceneConfig.txt");
  // Looked up by the lowered path, since that is the form in which the manifest stores assets.
  EXPECT_EQ(manifest->GetAllAssetBundleName("assets/game/game001/ui/panel.txt"), std::vector<std::string>{"game001/ui"});

  auto packages = Common::LoadResourcesPackages("game001");
  ASSERT_NE(packages->Find("Launch"), nullptr);
  // A group's folders are expanded just as a package's are: the Prefabs folder gives two files and
  // the single file follows, in the order of the group's entries.
  EXPECT_EQ(packages->Find("Launch")->AssetList,
            (std::vector<std::string>{"assets/game/game001/prefabs/hero.prefab",
                                      "assets/game/game001/prefabs/sub/tree.prefab", "assets/game/game001/ui/panel.txt"}));
  // Each package also appears here under its own name, as this one does, without its scenes. That
  // is why a group may not take the name of a package.
  EXPECT_EQ(packages->Find("game001/main")->AssetList, main->Assets);
}

// Reads the packages with unzip, so the format is checked by a program that shares no code with
// the packer.
TEST_F(ContentPackerTest, PackagesAreStoredZipsWithLowerCaseEntries) {
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  auto listing = RunTool("unzip -Z1 " + Quote(mOut / "game001/main"));
  ASSERT_EQ(listing.status, 0);
  // With -Z1 the tool prints one name per line in archive order, so this also fixes the order: the
  // assets, then the scene, then the index as the last entry.
  EXPECT_EQ(listing.output,
            "assets/game/game001/prefabs/hero.prefab\n"
            "assets/game/game001/prefabs/sub/tree.prefab\n"
            "assets/game/game001/scenes/game001_main.scene\n"
            "__package.json\n");
  auto verbose = RunTool("unzip -v " + Quote(mOut / "game001/common"));
  // Even the package marked "compress" has stored entries, since compression is applied to the
  // finished package as a whole. "Defl" is how unzip marks deflated entries.
  EXPECT_NE(verbose.output.find("Stored"), std::string::npos);
  EXPECT_EQ(verbose.output.find("Defl"), std::string::npos);
  auto entry = RunTool("unzip -p " + Quote(mOut / "game001/ui") + " assets/game/game001/ui/panel.txt");
  EXPECT_EQ(entry.output, "panel text");
  auto index = RunTool("unzip -p " + Quote(mOut / "game001/main") + " __package.json");
  // Parsed values are compared, so spacing and member order do not matter. The index leads from
  // each lowered entry back to its source path, and from a scene's name to its entry.
  EXPECT_EQ(nlohmann::json::parse(index.output),
            nlohmann::json::parse(R"({"name": "game001/main", "assets": {
              "assets/game/game001/prefabs/hero.prefab": "Assets/Game/Game001/Prefabs/Hero.prefab",
              "assets/game/game001/prefabs/sub/tree.prefab": "Assets/Game/Game001/Prefabs/Sub/Tree.PREFAB",
              "assets/game/game001/scenes/game001_main.scene": "Assets/Game/Game001/Scenes/Game001_Main.scene"},
              "scenes": {"Game001_Main": "assets/game/game001/scenes/game001_main.scene"}})"));
}

// Despite the .7z suffix the file is a plain .lzma stream: a 13-byte header, then the data. The
// test reads the header by hand and then lets xz unpack the whole.
TEST_F(ContentPackerTest, CompressedFormDecodesWithXzToThePackage) {
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  const fs::path packed = mOut / "game001/common.7z";
  const std::string head = ReadFile(packed).substr(0, 13);
  // The explicit length 5 is needed because the text holds zero bytes; without it the string would
  // end after the first byte.
  EXPECT_EQ(head.substr(0, 5), std::string("\x5D\x00\x00\x40\x00", 5));
  const uint64_t size = fs::file_size(mOut / "game001/common");
  uint64_t declared = 0;
  // Bytes 5 to 12 hold the unpacked size with the lowest byte first, so the loop starts at the
  // last one. Bytes 2C 01 followed by zeros, for example, give 0x012C, which is 300. The cast to
  // uint8_t keeps a byte of 0x80 or more from turning negative and filling the upper bits.
  for (int i = 7; i >= 0; --i) declared = declared << 8 | static_cast<uint8_t>(head[5 + i]);
  EXPECT_EQ(declared, size);
  EXPECT_TRUE(CryptUtils::IsLZMACompressFile(packed.string()));
  auto decoded = RunTool("xz --format=lzma -dc < " + Quote(packed));
  ASSERT_EQ(decoded.status, 0);
  EXPECT_EQ(decoded.output, ReadFile(mOut / "game001/common"));
}

// Goes through the engine's side of the format: the main manifest for dependencies and hashes,
// then the bundles themselves.
TEST_F(ContentPackerTest, EngineLoadsTheOutput) {
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  auto manifest = Common::LoadMainManifest("game001");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetDirectDependencies("game001/main"), std::vector<std::string>{"game001/ui"});
  // main names only ui, and common comes in through ui. The full list holds both but not the
  // package itself.
  EXPECT_EQ(manifest->GetAllDependencies("game001/main"), (std::vector<std::string>{"game001/common", "game001/ui"}));
  EXPECT_EQ(manifest->GetAllDependencies("game001/common"), std::vector<std::string>{});
  auto md5 = CryptUtils::Md5FromFile((mOut / "game001/ui").string());
  ASSERT_TRUE(md5);
  // A bundle's hash is the MD5 of its package file. The digest is lowered before comparing because
  // ToString gives lower-case digits.
  EXPECT_EQ(manifest->GetAssetBundleHash("game001/ui").ToString(), ContentPath::ToLower(*md5));

  auto bundle = Engine::AssetBundle::LoadFromFile((mOut / "game001/ui").string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->name(), "game001/ui");
  // The asset is asked for by its source spelling although the entry in the package is lower case.
  auto text = bundle->LoadAsset<Engine::TextAsset>("Assets/Game/Game001/UI/panel.txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "panel text");
  auto scenes = Engine::AssetBundle::LoadFromFile((mOut / "game001/main").string());
  ASSERT_NE(scenes, nullptr);
  EXPECT_EQ(scenes->GetAllScenePaths(), std::vector<std::string>{"Assets/Game/Game001/Scenes/Game001_Main.scene"});
}

// Each kind of asset a package holds, packed and loaded back by its path.
struct KindCase {
  const char* file;
  // A pointer to the type's StaticType function, so the table can be built without calling it; the
  // loop makes the call.
  const Engine::TypeInfo& (*type)();
};

TEST_F(ContentPackerTest, EveryKindOfAssetLoadsBackFromItsPackage) {
  // The .asset files below name their types as text, so the types are registered before anything
  // is packed or loaded.
  Engine::RegisterEngineTypes();
  RegisterFrameworkTypes();
  const std::string dir = "Assets/Game/Game001/Kinds/";
  // A picture under the .bytes extension is expected back as raw bytes in a TextAsset, not as a
  // texture. The end of the test decodes those bytes.
  WriteFile(mSrc / (dir + "hat.bytes"), ArboTest::Png(40, 30));
  WriteFile(mSrc / (dir + "click.wav"), ArboTest::ConstantBytes(1, 48000, 4800, 0.5f));
  // Taken from the system, so the machine that runs the test needs this font at this path.
  WriteFile(mSrc / (dir + "face.ttf"), ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  WriteFile(mSrc / (dir + "table.json"), R"({"rows": [1, 2, 3]})");
  // The raw string is closed and reopened around dir, so the "path" member becomes
  // Assets/Game/Game001/Kinds/hat.bytes.
  WriteFile(mSrc / (dir + "hat.asset"), R"({"type": "DynamicAssetData", "fields": {"path": ")" + dir +
                                            R"(hat.bytes", "sprites": [{"name": "red"}]}})");
  WriteFile(mSrc / (dir + "shiny.asset"), R"({"type": "Material", "fields": {"shader": "Unlit/Texture", "color": [1, 0, 0, 1]}})");
  WriteFile(mSrc / "kinds.json", R"({"game": "game001", "packages": [{"name": "game001/kinds", "assets": ["Assets/Game/Game001/Kinds"]}]})");
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string(), (mSrc / "kinds.json").string()));
  auto bundle = Engine::AssetBundle::LoadFromFile((mOut / "game001/kinds").string());
  ASSERT_NE(bundle, nullptr);
  const KindCase cases[] = {
      {"hat.bytes", &Engine::TextAsset::StaticType},   {"click.wav", &Engine::AudioClip::StaticType},
      {"face.ttf", &Engine::Font::StaticType},         {"table.json", &Engine::TextAsset::StaticType},
      {"hat.asset", &DynamicAssetData::StaticType},    {"shiny.asset", &Engine::Material::StaticType},
  };
  for (const KindCase& c : cases) {
    // Loads through the overload that takes the type at run time. The checks after the loop use
    // the typed one.
    auto asset = bundle->LoadAsset(dir + c.file, c.type());
    // Stops the test on a null asset, because the next line reads through the pointer.
    ASSERT_NE(asset, nullptr) << c.file;
    EXPECT_TRUE(asset->GetType().IsA(c.type())) << c.file;
  }
  auto data = bundle->LoadAsset<DynamicAssetData>(dir + "hat.asset");
  EXPECT_EQ(data->path, dir + "hat.bytes");
  EXPECT_TRUE(data->Contains("red"));
  EXPECT_EQ(bundle->LoadAsset<Engine::Material>(dir + "shiny.asset")->shaderName(), "Unlit/Texture");
  EXPECT_EQ(bundle->LoadAsset<Engine::AudioClip>(dir + "click.wav")->frequency(), 48000);
  Engine::Texture2D picture;
  // Decoding the loaded bytes shows that binary content came through unchanged, and 40 is the
  // width the picture was made with.
  EXPECT_TRUE(picture.LoadImage(bundle->LoadAsset<Engine::TextAsset>(dir + "hat.bytes")->bytes()));
  EXPECT_EQ(picture.width(), 40);
}

// Packs three times into one folder: the full list, a smaller one, then the full one again. The
// last result must equal the first byte for byte, whatever lay there in between.
TEST_F(ContentPackerTest, SameInputGivesTheSameBytesAndARepackReplacesTheOutput) {
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  const std::string first = ReadFile(mOut / "game001/main");
  const std::string firstManifest = ReadFile(mOut / "ResourcesManifest.cfg");
  // Only one package remains in this list, so the files of the other two would be left over if the
  // output were merged and not replaced.
  WriteFile(mSrc / "pack2.json", R"({"game": "game001", "packages": [{"name": "game001/main",
    "assets": ["Assets/Game/Game001/Prefabs", "Assets/Game/Game001/Scenes"]}]})");
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string(), (mSrc / "pack2.json").string()));
  EXPECT_FALSE(fs::exists(mOut / "game001/common"));  // nothing stale stays
  EXPECT_FALSE(fs::exists(mOut / "game001/common.7z"));
  EXPECT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  EXPECT_EQ(ReadFile(mOut / "game001/main"), first);
  EXPECT_EQ(ReadFile(mOut / "ResourcesManifest.cfg"), firstManifest);
  // The parent folder may hold nothing but the game itself, so any working folder the packer makes
  // there has to be gone after a successful pack.
  for (const auto& entry : fs::directory_iterator(Installed()))
    EXPECT_EQ(entry.path().filename(), "game001") << "left behind: " << entry.path();
}

// The source tree as another checkout would leave it: its files made in the
// given order under that umask, with that mode and modification time.
struct Checkout {
  // Applies while the files are written, and so also to the folders made for them, which get no
  // mode of their own later.
  mode_t umask;
  fs::perms mode;
  // Seconds since the epoch, set as both access and modification time.
  time_t modified;
  // Creates the files in the opposite order, which can change the order in which the file system
  // lists them.
  bool reversed;
};

// Packs two copies of the tree that differ only in what a Checkout describes and requires equal
// output, file by file. File times, modes or listing order leaking into a package or manifest
// would show up here.
TEST_F(ContentPackerTest, PackagesDependOnlyOnThePathsAndContentsOfTheirFiles) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(mSrc))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), mSrc));
  // Directory iteration has no fixed order. Sorting gives both checkouts the same starting list,
  // so that "reversed" really means the opposite order.
  std::sort(files.begin(), files.end());
  const Checkout checkouts[] = {{002, fs::perms(0664), 946684800, false}, {022, fs::perms(0644), 1700000000, true}};
  std::vector<std::map<std::string, std::string>> outputs;
  for (const Checkout& checkout : checkouts) {
    // Taken before this round's output is added, so the folders are checkout0 and out0, then
    // checkout1 and out1.
    const std::string n = Engine::Format::UInt(outputs.size());
    const fs::path src = mRoot / ("checkout" + n), out = mRoot / ("out" + n);
    std::vector<fs::path> order = files;
    if (checkout.reversed) std::reverse(order.begin(), order.end());
    // The umask belongs to the whole process, so the old value is kept and put back right after
    // the files are written.
    const mode_t before = ::umask(checkout.umask);
    for (const fs::path& file : order) WriteFile(src / file, ReadFile(mSrc / file));
    ::umask(before);
    for (const fs::path& file : order) {
      // Set explicitly, so a file's mode is the one in the table whatever umask it was created
      // under. The times are set after the writing, which would otherwise renew them.
      fs::permissions(src / file, checkout.mode);
      const timespec times[2] = {{checkout.modified, 0}, {checkout.modified, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, (src / file).c_str(), times, 0), 0) << file;
    }
    ASSERT_TRUE(Arbo::PackContent(src.string(), out.string()));
    // The reference is good for this round only, since the next emplace_back may move the maps.
    std::map<std::string, std::string>& bytes = outputs.emplace_back();
    // Keys are relative to the output folder with forward slashes, so the same file has the same
    // key in both rounds.
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.is_regular_file()) bytes[fs::relative(entry.path(), out).generic_string()] = ReadFile(entry.path());
  }
  std::vector<std::string> names[2];
  for (size_t i = 0; i < 2; ++i)
    for (const auto& [name, content] : outputs[i]) names[i].push_back(name);
  EXPECT_EQ(names[0], (std::vector<std::string>{"AssetBundle", "ResourcesManifest.cfg", "ResourcesPackage.cfg",
                                                "game001/common", "game001/common.7z", "game001/main", "game001/ui"}));
  // Has to stop the test on a difference: the loop below looks the names of the first output up in
  // the second, and operator[] would add an empty entry for one that is not there.
  ASSERT_EQ(names[0], names[1]);
  // Compares inside EXPECT_TRUE so that a failure prints the file's name and not two binary files.
  for (const std::string& name : names[0]) EXPECT_TRUE(outputs[0][name] == outputs[1][name]) << name << " differs";
  // Every entry is a plain file readable by all.
  auto listing = RunTool("zipinfo " + Quote(mRoot / "out0/game001/main"));
  ASSERT_EQ(listing.status, 0);
  size_t entries = 0;
  // The newline in the search text ties the match to the start of a line, and ++at moves past each
  // hit. The four entries are two prefabs, the scene and the index.
  for (size_t at = 0; (at = listing.output.find("\n-rw-r--r--", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 4u) << listing.output;
}

// A pack replaces its output folder, so it must first be sure the folder is a content folder. The
// sign is a ResourcesManifest.cfg; a folder with files but without one is refused and left as it
// was.
TEST_F(ContentPackerTest, OutputsThatAreNotContentFoldersAreNotReplaced) {
  const fs::path home = mRoot / "home";
  WriteFile(home / "notes.txt", "mine");
  EXPECT_FALSE(Arbo::PackContent(mSrc.string(), home.string()));
  EXPECT_TRUE(HasError("arbo pack: the output " + home.string() + " holds files and no ResourcesManifest.cfg"));
  EXPECT_EQ(ReadFile(home / "notes.txt"), "mine");
  // The source lies below mRoot, so replacing that folder would take the source tree with it.
  EXPECT_FALSE(Arbo::PackContent(mSrc.string(), mRoot.string()));
  EXPECT_TRUE(HasError("lies inside the output"));
  // Here the output path is an existing file, which cannot become a folder.
  EXPECT_FALSE(Arbo::PackContent(mSrc.string(), (home / "notes.txt").string()));
  EXPECT_TRUE(HasError("exists and is not a folder"));
  EXPECT_FALSE(Arbo::PackContent((mRoot / "none").string(), mOut.string()));
  EXPECT_TRUE(HasError("is not a folder"));
}

// One faulty packing list: name labels the case in a failure, list is the file's whole text, and
// error is a part of the message that must be logged.
struct BadList {
  const char* name;
  std::string list;
  const char* error;
};

// Wraps package entries in a list for game001. The first argument may hold several entries
// separated by commas. The second goes in after the closing bracket of the packages, so it has to
// begin with a comma, as in , "Version": 1.
std::string One(const std::string& package, const std::string& extra = "") {
  return R"({"game": "game001", "packages": [)" + package + "]" + extra + "}";
}

// Many name rules follow from a package's name being its file path in the game folder. It may not
// climb out, take the name of a file the packer writes there, or end like a download's file. Since
// names are lowered, "GAME001/A" repeats "game001/a". With a package game001/a that path is a
// file, so game001/a/b has no folder to go in. Asset faults, dependency faults and clashes between
// scenes or groups follow. Messages about members give their position, counted from 0, as in
// packages[0].asset.
const BadList kBadLists[] = {
    {"not json", "{\"game\": ", "packing list"},
    {"not an object", "[1]", "expected an object"},
    {"no game", R"({"packages": [{"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]}]})", "names no \"game\""},
    {"game with a folder", R"({"game": "a/b", "packages": []})", "not a single folder name"},
    {"game climbing", R"({"game": "..", "packages": []})", "game name \"..\" is refused"},
    {"no packages", R"({"game": "game001", "packages": []})", "has no \"packages\""},
    {"unknown member", One(R"({"name": "game001/a", "asset": ["Assets/Game/Game001/UI"]})"),
     "unknown member \"packages[0].asset\""},
    {"unknown top member", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]})", R"(, "Version": 1)"),
     "unknown member \"Version\""},
    {"wrong type", One(R"({"name": "game001/a", "assets": "Assets/Game/Game001/UI"})"),
     "member packages[0].assets: expected an array"},
    {"wrong flag", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"], "compress": "yes"})"),
     "member packages[0].compress"},
    {"no name", One(R"({"assets": ["Assets/Game/Game001/UI"]})"), "packages[0] has no \"name\""},
    {"no assets", One(R"({"name": "game001/a"})"), "lists no \"assets\""},
    {"name climbing", One(R"({"name": "../evil", "assets": ["Assets/Game/Game001/UI"]})"), "package name \"../evil\""},
    {"absolute name", One(R"({"name": "/tmp/evil", "assets": ["Assets/Game/Game001/UI"]})"), "absolute path"},
    {"reserved name", One(R"({"name": "ResourcesManifest.cfg", "assets": ["Assets/Game/Game001/UI"]})"),
     "is the name of a file of the game folder"},
    {"download suffix", One(R"({"name": "game001/a.7z", "assets": ["Assets/Game/Game001/UI"]})"), "ends in \".7z\""},
    {"download record suffix", One(R"({"name": "game001/a.download.meta", "assets": ["Assets/Game/Game001/UI"]})"),
     "ends in \".download.meta\""},
    {"twice", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]},
                     {"name": "GAME001/A", "assets": ["Assets/Game/Game001/UI"]})"),
     "listed twice"},
    {"file and folder", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]},
                               {"name": "game001/a/b", "assets": ["Assets/Game/Game001/UI"]})"),
     "is also the folder of"},
    {"missing asset", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/None.png"]})"), "names nothing"},
    {"asset climbing", One(R"({"name": "game001/a", "assets": ["Assets/../../etc/passwd"]})"), "holds \"..\""},
    {"asset absolute", One(R"({"name": "game001/a", "assets": ["/etc/passwd"]})"), "absolute path"},
    {"asset outside Assets", One(R"({"name": "game001/a", "assets": ["pack.json"]})"), "does not begin with \"Assets/\""},
    {"unknown dependency", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"], "dependencies": ["x"]})"),
     "depends on \"x\", which is not listed"},
    {"self dependency",
     One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"], "dependencies": ["game001/a"]})"),
     "depends on itself"},
    {"cycle", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"], "dependencies": ["game001/b"]},
                     {"name": "game001/b", "assets": ["Assets/Game/Game001/UI"], "dependencies": ["game001/a"]})"),
     "form a cycle"},
    {"scene twice", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/Scenes"]},
                           {"name": "game001/b", "assets": ["Assets/Game/Game001/Scenes/Game001_Main.scene"]})"),
     "scene \"Game001_Main\" is in packages"},
    {"group named as a package", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]})",
                                     R"(, "groups": [{"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]}])"),
     "group \"game001/a\" is named twice"},
    {"group without assets", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]})",
                                 R"(, "groups": [{"name": "G"}])"),
     "group \"G\" lists no \"assets\""},
};

TEST_F(ContentPackerTest, BadPackingListsFailWithAClearErrorAndWriteNothing) {
  // A good pack comes first, so there is an earlier output that each failing pack must leave
  // untouched.
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), mOut.string()));
  const std::string before = ReadFile(mOut / "ResourcesManifest.cfg");
  for (const BadList& bad : kBadLists) {
    SCOPED_TRACE(bad.name);
    // Clears the messages of the previous case, which could otherwise satisfy the checks of this
    // one.
    ClearLog();
    WriteFile(mSrc / "bad.json", bad.list);
    EXPECT_FALSE(Arbo::PackContent(mSrc.string(), mOut.string(), (mSrc / "bad.json").string()));
    EXPECT_TRUE(HasError("arbo pack: "));
    // On a mismatch the first logged error is printed. The test for an empty log comes first
    // because element 0 does not exist then.
    EXPECT_TRUE(HasError(bad.error)) << (LogOf(Engine::LogLevel::Error).empty() ? "" : LogOf(Engine::LogLevel::Error)[0]);
    EXPECT_EQ(ReadFile(mOut / "ResourcesManifest.cfg"), before);
  }
  // A list that cannot be opened is reported apart from one that cannot be parsed.
  EXPECT_FALSE(Arbo::PackContent(mSrc.string(), mOut.string(), (mSrc / "none.json").string()));
  EXPECT_TRUE(HasError("cannot read the packing list"));
  // After all these failures too, nothing may lie beside the game folder.
  for (const auto& entry : fs::directory_iterator(Installed()))
    EXPECT_EQ(entry.path().filename(), "game001") << "left behind: " << entry.path();
}

// The list names only the folder, so the link has to be noticed while the folder is being
// expanded. Its target exists and is readable, which leaves its place outside the source tree as
// the reason for the refusal.
TEST_F(ContentPackerTest, LinksLeadingOutOfTheTreeAreRefused) {
  fs::create_directories(mRoot / "secret");
  WriteFile(mRoot / "secret" / "key.txt", "secret");
  fs::create_symlink(mRoot / "secret" / "key.txt", mSrc / "Assets/Game/Game001/UI/key.txt");
  WriteFile(mSrc / "bad.json", One(R"({"name": "game001/a", "assets": ["Assets/Game/Game001/UI"]})"));
  EXPECT_FALSE(Arbo::PackContent(mSrc.string(), mOut.string(), (mSrc / "bad.json").string()));
  EXPECT_TRUE(HasError("leads outside"));
  // No earlier pack ran in this test, so the folder's absence shows that a refused pack does not
  // even create its output.
  EXPECT_FALSE(fs::exists(mOut));
}

// Covers what is accepted with a warning: the pack succeeds although both the package name and its
// assets look foreign to the game.
TEST_F(ContentPackerTest, NamesAreLoweredAndStrayNamesWarned) {
  // A null member and a null entry count as absent, so the list comes down to a single package.
  WriteFile(mSrc / "warn.json", R"({"game": "MainApp", "groups": null, "packages": [null,
    {"name": "Shared/UI", "assets": ["Assets/Game/Game001/UI"]}]})");
  const fs::path out = mRoot / "mainapp";
  ASSERT_TRUE(Arbo::PackContent(mSrc.string(), out.string(), (mSrc / "warn.json").string()));
  EXPECT_TRUE(fs::exists(out / "shared/ui"));
  // The comparison uses lowered names: "MainApp" is looked for as "mainapp" in "shared/ui" and is
  // not found there.
  EXPECT_TRUE(LogContains("arbo pack: package \"shared/ui\" does not hold the game name \"mainapp\""));
  // The asset sits under assets/game/game001/, while the folder expected for this game is derived
  // from its own name.
  EXPECT_TRUE(LogContains("lies outside the game's own folder assets/mainapp/"));
}

}  // namespace
}  // namespace ContentTest
