/*
 * Checks how the pack command reads its arguments, which exit code each kind of failure gets and
 * which files a pack leaves. The fixture writes a source folder with one prefab and a default
 * packing list, and the tests call the command in this process. Refused arguments are explained in
 * the error string, a failed pack in the engine's log.
 */
#include "app/Pack.h"

#include <filesystem>

#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;

class PackTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    // The base comes first, since mSrc is built on the root folder inherited from it.
    TestEngine::SetUp();
    mSrc = mRoot / "src";
    WriteFile(mSrc / "Assets/MainApp/Prefabs/GameLaunch.prefab", R"({"name": "GameLaunch", "components": []})");
    WriteFile(mSrc / "pack.json",
              R"({"game": "mainapp", "packages": [{"name": "mainapp/launch", "assets": ["Assets/MainApp"]}]})");
  }
  fs::path mSrc;
};

TEST_F(PackTest, ArgumentsPickTheFoldersAndTheList) {
  std::string error;
  const fs::path out = mRoot / "out" / "mainapp";
  EXPECT_EQ(Arbo::RunPack({mSrc.string(), out.string()}, error), 0);
  EXPECT_TRUE(fs::is_regular_file(out / "mainapp/launch"));
  WriteFile(mSrc / "other.json", R"({"game": "mainapp", "packages": [{"name": "mainapp/other", "assets": ["Assets"]}]})");
  // Packs into the same folder with another list. The package of the first pack must go, so the
  // output holds what the latest list names.
  EXPECT_EQ(Arbo::RunPack({mSrc.string(), out.string(), "--list", (mSrc / "other.json").string()}, error), 0);
  EXPECT_TRUE(fs::is_regular_file(out / "mainapp/other"));
  EXPECT_FALSE(fs::exists(out / "mainapp/launch"));
}

TEST_F(PackTest, BadArgumentsAndFailedPacksHaveTheirOwnCodes) {
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{}, "expected SRC and OUT"},
      {{"a"}, "expected SRC and OUT"},
      {{"a", "b", "c"}, "expected SRC and OUT"},
      {{"a", "b", "--list"}, "--list needs a file"},
      {{"a", "b", "--fast"}, "unknown option --fast"},
  };
  for (const auto& [args, message] : bad) {
    std::string error;
    EXPECT_EQ(Arbo::RunPack(args, error), 2) << message;
    EXPECT_EQ(error, message);
  }
  std::string error;
  // The arguments are well formed here, so the code is 1 and not 2.
  EXPECT_EQ(Arbo::RunPack({mSrc.string(), (mRoot / "out").string(), "--list", "missing.json"}, error), 1);
  EXPECT_TRUE(LogContains("arbo pack: cannot read the packing list missing.json"));
  // The list is read before the output folder is made.
  EXPECT_FALSE(fs::exists(mRoot / "out"));
}

}  // namespace
