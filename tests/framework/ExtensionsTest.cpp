/*
 * Checks the static Extensions helpers for collections, number parsing, object paths, pictures,
 * folder delete and move, and date strings, along with the AppSandbox path test. Each case runs in
 * a fixture built on TestEngine, calls a helper with small literal inputs and judges it by what it
 * returns, by the log lines it leaves and, for folders, by the files found on disk afterwards.
 * HierarchyTest and MoveTest extend the common fixture with a ready object tree and a pair of
 * folder paths. Log lines pile up during a test, so a case that counts them more than once clears
 * the log in between.
 */
#include <filesystem>
#include <map>
#include <set>

#include "engine/assets/TextAsset.h"
#include "engine/core/Scene.h"
#include "engine/storage/AppFolders.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/files/AppSandbox.h"
#include "framework/helpers/BetterList.h"
#include "framework/helpers/Extensions.h"
#include "tests/support/TestEngine.h"

namespace {

namespace fs = std::filesystem;
using Engine::AppFolders;
using Engine::Rect;
using HollinMain::Extensions;

// Common fixture. Its two helpers are short forms for the folder the disk tests write in and for
// the error lines logged so far.
class ExtensionsTest : public ArboTest::TestEngine {
 protected:
  fs::path Writable() const { return AppFolders::persistentDataPath(); }
  // Holds the errors since the test began or since the last ClearLog, so a count checked at the
  // end also proves that the earlier calls logged none.
  std::vector<std::string> Errors() const { return LogOf(Engine::LogLevel::Error); }
};

// ---------------------------------------------------------------- collections

TEST_F(ExtensionsTest, EmptinessByAbsenceOrCount) {
  // A null pointer counts as an empty container, so callers need no null check of their own. The
  // pointer is typed because a bare nullptr would not say which container is meant.
  const std::vector<int>* absent = nullptr;
  const std::vector<int> none, some{1};
  const std::map<std::string, int> keyed{{"a", 1}};
  TGFramework::BetterList<int> pooled;
  EXPECT_TRUE(Extensions::IsEmpty(absent));
  EXPECT_FALSE(Extensions::IsNotEmpty(absent));
  EXPECT_TRUE(Extensions::IsEmpty(&none));
  EXPECT_TRUE(Extensions::IsNotEmpty(&some));
  EXPECT_TRUE(Extensions::IsNotEmpty(&keyed));
  EXPECT_TRUE(Extensions::IsEmpty(&pooled));
  pooled.Add(3);
  EXPECT_TRUE(Extensions::IsNotEmpty(&pooled));
}

TEST_F(ExtensionsTest, RandomPickCoversTheListAndAnEmptyListLeavesTheGeneratorAlone) {
  // Shared pointers as elements let the empty case be told apart: nothing to pick comes back as
  // null.
  const std::vector<std::shared_ptr<int>> empty;
  Engine::Random::InitState(9);
  EXPECT_EQ(Extensions::GetRandom(empty), nullptr);
  // This is the draw that follows the pick from the empty list. Seeding with 9 again and drawing
  // must give the same number, which holds only if that pick took nothing from the generator.
  const int next = Engine::Random::Range(0, 1000000);
  Engine::Random::InitState(9);
  EXPECT_EQ(Engine::Random::Range(0, 1000000), next);

  const std::vector<std::string> names{"a", "b", "c"};
  std::set<std::string> seen;
  // With even odds, a given name is missed by all 100 picks with a chance of (2/3)^100, about
  // 2.5e-18. The last name must turn up too, so an upper bound that is one too low is caught.
  for (int i = 0; i < 100; ++i) seen.insert(Extensions::GetRandom(names));
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
  TGFramework::BetterList<int> pooled;
  pooled.Add(7);
  EXPECT_EQ(Extensions::GetRandom(pooled), 7);
}

TEST_F(ExtensionsTest, SubArrayCopiesOrRefusesARangeOutside) {
  const std::vector<int> data{0, 1, 2, 3, 4};
  EXPECT_EQ(Extensions::SubArray(data, 1, 3), (std::vector<int>{1, 2, 3}));
  // An offset equal to the size is valid as long as nothing is asked for: 5 + 0 still ends at 5.
  // Offset 6 with length 0 is refused below.
  EXPECT_EQ(Extensions::SubArray(data, 5, 0), std::vector<int>{});
  EXPECT_EQ(Extensions::SubArray(data, 0, 5), data);
  // The pair {3, 3} would end at 6, past the 5 elements. For {1, INT32_MAX} the sum of offset and
  // length does not fit an int, so a check that adds the two as ints could let it through.
  for (auto [offset, length] : std::vector<std::pair<int, int>>{{-1, 1}, {0, -1}, {3, 3}, {6, 0}, {1, INT32_MAX}})
    EXPECT_THROW(Extensions::SubArray(data, offset, length), std::out_of_range) << offset << "," << length;
}

TEST_F(ExtensionsTest, DistinctByIsLazyAndEveryWalkStartsAfresh) {
  const std::vector<std::string> words{"apple", "avocado", "banana", "blueberry", "cherry"};
  // Counts the key calls, which shows when the sequence really works through its source.
  int calls = 0;
  auto firstLetter = [&calls](const std::string& w) {
    ++calls;
    return w[0];
  };
  auto distinct = Extensions::DistinctBy(words, firstLetter);
  EXPECT_EQ(calls, 0);
  // The keys are a, a, b, b, c, so the first word of each letter stays. Every word is asked for
  // its key once, which makes five calls.
  std::vector<std::string> walked(distinct.begin(), distinct.end());
  EXPECT_EQ(walked, (std::vector<std::string>{"apple", "banana", "cherry"}));
  EXPECT_EQ(calls, 5);
  // A second walk must forget the keys met in the first, or it would yield nothing. It asks for
  // all five keys again, taking the count from 5 to 10.
  EXPECT_EQ(std::vector<std::string>(distinct.begin(), distinct.end()), walked);
  EXPECT_EQ(calls, 10);

  TGFramework::BetterList<int> pooled;
  // The repeats are not neighbours here, so comparing each value with the one before it would not
  // be enough. First appearances set the order: 4, 1, 2.
  for (int v : {4, 1, 4, 2, 1}) pooled.Add(v);
  std::vector<int> kept;
  for (int v : Extensions::DistinctBy(pooled, [](int v) { return v; })) kept.push_back(v);
  EXPECT_EQ(kept, (std::vector<int>{4, 1, 2}));
}

TEST_F(ExtensionsTest, TextureArrayKeepsTexturesAndBlanksTheRest) {
  auto texture = std::make_shared<Engine::Texture2D>(2, 2);
  auto text = std::make_shared<Engine::TextAsset>("t", std::vector<uint8_t>{});
  // The result keeps the length and order of the input. An asset of another kind leaves a null in
  // its slot instead of being dropped, so indices still match.
  auto out = Extensions::ToTextureArray({texture, text, nullptr});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], texture);
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(out[2], nullptr);
}

TEST_F(ExtensionsTest, GetOrAddComponentAddsOnce) {
  Engine::GameObject* go = Engine::GameObject::Create("holder");
  auto* added = Extensions::GetOrAddComponent<Engine::MonoBehaviour>(go->transform());
  ASSERT_NE(added, nullptr);
  // The second call must return the component added by the first. The count of one below rules out
  // a silent duplicate.
  EXPECT_EQ(Extensions::GetOrAddComponent<Engine::MonoBehaviour>(go->transform()), added);
  EXPECT_EQ(go->GetComponents<Engine::MonoBehaviour>().size(), 1u);
  // Without a transform there is nothing to add to: the result is null and one error is logged,
  // the single one in this test.
  EXPECT_EQ(Extensions::GetOrAddComponent<Engine::MonoBehaviour>(nullptr), nullptr);
  EXPECT_EQ(Errors().size(), 1u);
}

// ---------------------------------------------------------------- text to numbers

TEST_F(ExtensionsTest, NumberArraysSplitAtEveryDelimiter) {
  EXPECT_EQ(Extensions::ToFloatArray("1.5,-2,3e2", ','), (std::vector<float>{1.5f, -2, 300}));
  // A delimiter string is not matched as a whole: the text has a bar and no semicolon, yet it is
  // split at the bar.
  EXPECT_EQ(Extensions::ToFloatArray("0.25|4", "|;"), (std::vector<float>{0.25f, 4}));
  EXPECT_EQ(Extensions::ToIntArray("7;-8;9", ";"), (std::vector<int>{7, -8, 9}));
  // The integer version logs each piece together with its delimiters. The two float calls above
  // add no info lines, or this exact list would not match.
  EXPECT_EQ(LogOf(Engine::LogLevel::Info), (std::vector<std::string>{"===>7    with ;", "===>-8    with ;", "===>9    with ;"}));

  // An empty piece is an error wherever it stands, and an empty text counts as one empty piece. A
  // piece that is only partly a number, such as 1.5 for an int, fails as well.
  const std::vector<std::string> bad{"", "1,,2", ",1", "1,x", "1.5,2"};
  for (const std::string& text : bad) {
    EXPECT_THROW(Extensions::ToIntArray(text, ','), std::invalid_argument) << text;
    // The fraction is wrong for integers alone; as floats the text parses.
    if (text != "1.5,2") {
      EXPECT_THROW(Extensions::ToFloatArray(text, ','), std::invalid_argument) << text;
    }
  }
  // No delimiters at all is refused, even though the text is a valid number by itself.
  EXPECT_THROW(Extensions::ToIntArray("1", ""), std::invalid_argument);
  // The value is beyond the int limit of 2147483647. It must surface as invalid_argument, not as
  // the out_of_range that std::stoi would throw.
  EXPECT_THROW(Extensions::ToIntArray("99999999999", ','), std::invalid_argument);
}

TEST_F(ExtensionsTest, IntArrayLogsEveryPieceUpToTheOneThatFails) {
  ClearLog();
  EXPECT_THROW(Extensions::ToIntArray("1,2,", ','), std::invalid_argument);
  // The trailing comma leaves an empty third piece. It is logged before it is parsed, so the last
  // line names the piece that failed.
  EXPECT_EQ(LogOf(Engine::LogLevel::Info), (std::vector<std::string>{"===>1    with ,", "===>2    with ,", "===>    with ,"}));
}

// ---------------------------------------------------------------- hierarchy

class HierarchyTest : public ExtensionsTest {
 protected:
  // Builds Root/Panel/Button with the button switched off, then a second Root whose child is
  // Other. The lookup test relies on mRoot1 being created first, as both roots share one name.
  void SetUp() override {
    ExtensionsTest::SetUp();
    mRoot1 = Engine::GameObject::Create("Root");
    mPanel = Engine::GameObject::Create("Panel");
    mPanel->SetParent(mRoot1);
    mButton = Engine::GameObject::Create("Button");
    mButton->SetParent(mPanel);
    mButton->SetActive(false);
    mRoot2 = Engine::GameObject::Create("Root");
    Engine::GameObject::Create("Other")->SetParent(mRoot2);
  }
  Engine::GameObject *mRoot1 = nullptr, *mPanel = nullptr, *mButton = nullptr, *mRoot2 = nullptr;
};

TEST_F(HierarchyTest, PathsDifferOnlyInTheLeadingSlash) {
  // The GameObject overload starts with the root's name, while the Transform overload puts a slash
  // in front of it.
  EXPECT_EQ(Extensions::GetHierarchyPath(mButton), "Root/Panel/Button");
  EXPECT_EQ(Extensions::GetHierarchyPath(mButton->transform()), "/Root/Panel/Button");
  EXPECT_EQ(Extensions::GetHierarchyPath(mRoot1), "Root");
  EXPECT_EQ(Extensions::GetHierarchyPath(mRoot1->transform()), "/Root");
  // The cast picks the GameObject overload, since a plain nullptr would fit both. Null gives an
  // empty path and one logged error.
  EXPECT_EQ(Extensions::GetHierarchyPath(static_cast<Engine::GameObject*>(nullptr)), "");
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(HierarchyTest, FindWalksFromTheFirstRootOfThatName) {
  // Each name between slashes must match, so a leading or trailing slash, which adds an empty
  // name, finds nothing. A path from the Transform overload of GetHierarchyPath therefore cannot
  // be passed in as it is. The search does not go on to the second Root when the first lacks the
  // child.
  const std::vector<std::pair<std::string, Engine::GameObject*>> cases = {
      {"Root", mRoot1},
      {"Root/Panel", mPanel},
      {"Root/Panel/Button", mButton},  // inactive children are found too
      {"Root/Other", nullptr},         // under the second Root only
      {"/Root", nullptr},
      {"", nullptr},
      {"Root/Panel/", nullptr},
      {"Nowhere/Panel", nullptr},
  };
  for (auto& [path, expected] : cases) {
    Engine::Transform* found = Extensions::FindByHierarchyPath(path);
    EXPECT_EQ(found ? found->gameObject() : nullptr, expected) << path;
  }
}

// ---------------------------------------------------------------- pictures

// A 4 x 3 atlas whose pixel at (column c, row r from the bottom) is red c, green r.
std::shared_ptr<Engine::Texture2D> Atlas() {
  auto atlas = std::make_shared<Engine::Texture2D>(4, 3);
  for (int top = 0; top < 3; ++top)
    for (int c = 0; c < 4; ++c) {
      // Pixels take four bytes each and rows are stored from the top down. Column 2 of the middle
      // row starts at byte (1 * 4 + 2) * 4 = 24.
      uint8_t* p = &atlas->pixels()[static_cast<size_t>((top * 4 + c) * 4)];
      p[0] = static_cast<uint8_t>(c);
      // Turns the stored row into one counted from the bottom: the first stored row gets green 2,
      // the last gets 0.
      p[1] = static_cast<uint8_t>(2 - top);
      p[2] = 0;
      p[3] = 255;
    }
  return atlas;
}

// (red, green) of the result's pixel at column c, row r from the bottom.
std::pair<int, int> At(const Engine::Texture2D& t, int c, int r) {
  // Undoes the top-down storage: in a picture 3 high, r = 0 reads stored row 2. There is no range
  // check, so c and r must lie inside the picture.
  const uint8_t* p = &t.pixels()[static_cast<size_t>(((t.height() - 1 - r) * t.width() + c) * 4)];
  return {p[0], p[1]};
}

TEST_F(ExtensionsTest, AtlasCropAddressesRowsFromTheBottomAndRepeatsEdges) {
  auto atlas = Atlas();
  // The last two arguments state the atlas size. The fractional 1.9 is cut down to column 1, so
  // the crop covers columns 1 and 2 of row 1; rounding would start it at column 2.
  auto crop = Extensions::CreateTextureFromAtlas(atlas.get(), {1.9f, 1, 2, 1}, 4, 3);
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(crop->width(), 2);
  EXPECT_EQ(crop->height(), 1);
  EXPECT_EQ(At(*crop, 0, 0), std::make_pair(1, 1));
  EXPECT_EQ(At(*crop, 1, 0), std::make_pair(2, 1));

  // The crop starts at the top right pixel (3, 2) and asks for columns 3 to 5 and rows 2 to 4.
  // What lies beyond the atlas repeats the nearest edge, so all nine pixels equal that corner.
  auto beyond = Extensions::CreateTextureFromAtlas(atlas.get(), {3, 2, 3, 3}, 4, 3);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(beyond->width(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(At(*beyond, c, r), std::make_pair(3, 2));
}

TEST_F(ExtensionsTest, AtlasCropOfNothingIsNone) {
  auto atlas = Atlas();
  // A width of 0.7 is cut down to 0 and a height of -1 is below it. Both yield null without an
  // error, unlike the three calls further down.
  EXPECT_EQ(Extensions::CreateTextureFromAtlas(atlas.get(), {0, 0, 0.7f, 2}, 4, 3), nullptr);
  EXPECT_EQ(Extensions::CreateTextureFromAtlas(atlas.get(), {0, 0, 2, -1}, 4, 3), nullptr);
  EXPECT_TRUE(Errors().empty());
  // A stated size that differs from the real 4 x 3, a stated width of zero and a missing atlas
  // each log one error and yield null.
  EXPECT_EQ(Extensions::CreateTextureFromAtlas(atlas.get(), {0, 0, 2, 2}, 8, 3), nullptr);
  EXPECT_EQ(Extensions::CreateTextureFromAtlas(atlas.get(), {0, 0, 2, 2}, 0, 3), nullptr);
  EXPECT_EQ(Extensions::CreateTextureFromAtlas(nullptr, {0, 0, 2, 2}, 4, 3), nullptr);
  EXPECT_EQ(Errors().size(), 3u);
}

TEST_F(ExtensionsTest, BestFitCentresThePictureInTheBox) {
  Engine::Texture2D wide(200, 100);
  struct Case {
    // The scale is applied after the fit, and a rotated picture is measured with its sides
    // swapped.
    float boxWidth, boxHeight, scale;
    bool rotated;
    Rect expected;
  };
  // In the first row the 200 x 100 picture shrinks by half to 100 x 50, and the spare height of 50
  // is split, giving y = 25. Rotated it becomes 50 x 100 and the spare width is split instead.
  // With no width the fit gives 100 x 50, and centring on a box 0 wide puts x at (0 - 100) / 2 =
  // -50.
  const std::vector<Case> cases = {
      {100, 100, 1, false, {0, 25, 100, 50}},
      {100, 100, 1, true, {25, 0, 50, 100}},
      {400, 100, 1, false, {100, 0, 200, 100}},  // wider box: fit to its height
      {100, 100, 0.5f, false, {25, 37.5f, 50, 25}},
      {0, 50, 1, false, {-50, 0, 100, 50}},  // no width: fit to the height
      {80, 0, 1, false, {0, -20, 80, 40}},   // no height: fit to the width
  };
  for (const Case& c : cases)
    EXPECT_EQ(Extensions::BestFit(&wide, c.boxWidth, c.boxHeight, c.scale, c.rotated), c.expected)
        << c.boxWidth << "x" << c.boxHeight;
}

TEST_F(ExtensionsTest, IntersectionIsNotClamped) {
  // The result runs from the larger start to the smaller end: 20 to 10 gives a size of -10.
  // Callers must look for a negative size to learn that the rectangles do not meet.
  EXPECT_EQ(Extensions::IntersectionWith({0, 0, 10, 10}, {20, 20, 5, 5}), (Rect{20, 20, -10, -10}));
  EXPECT_EQ(Extensions::IntersectionWith({0, 0, 10, 10}, {5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
}

// ---------------------------------------------------------------- sandbox

TEST_F(ExtensionsTest, SandboxHoldsTheWritableCacheAndTemporaryFoldersOnly) {
  // The writable folder itself lies below mRoot, so this link leads outside, and a longer path
  // through it can come back in.
  fs::create_directory_symlink(mRoot, Writable() / "link-out");
  // Links to nothing yet: what is made through them lands where they point.
  fs::create_symlink(mRoot / "nowhere" / "x", Writable() / "dangling-out");
  // The target does not exist, but it would be created inside the writable folder, so the link
  // counts as inside.
  fs::create_symlink(Writable() / "not-yet", Writable() / "dangling-in");
  // Paths are judged by where they resolve to, and they need not exist. Stepping up from the data
  // folder into the cache is fine, while stopping at its parent is not. The "-other" row shows
  // that sharing the first characters of a folder's path is not enough.
  const std::vector<std::pair<std::string, bool>> cases = {
      {AppFolders::persistentDataPath(), true},
      {AppFolders::persistentDataPath() + "/", true},
      {AppFolders::temporaryCachePath() + "/a/b", true},
      {AppFolders::temporaryPath() + "/new/", true},
      {AppFolders::persistentDataPath() + "/x/../y", true},
      {AppFolders::persistentDataPath() + "/../cache/z", true},
      {AppFolders::persistentDataPath() + "/..", false},
      {AppFolders::persistentDataPath() + "-other", false},
      {AppFolders::settingsStorePath(), false},
      {AppFolders::streamingAssetsPath(), false},
      {(Writable() / "link-out").string(), false},
      {(Writable() / "link-out/data/files").string(), true},  // resolves back inside
      {(Writable() / "dangling-out").string(), false},
      {(Writable() / "dangling-out/below").string(), false},
      {(Writable() / "dangling-in").string(), true},
      {"/etc", false},
      {"", false},
  };
  for (auto& [path, inside] : cases) EXPECT_EQ(AppSandbox::IsInsideAppFolders(path), inside) << path;
}

// ---------------------------------------------------------------- delete and move

TEST_F(ExtensionsTest, DeleteRemovesTheWholeTreeAndLeavesLinkedThingsAlone) {
  const fs::path tree = Writable() / "old";
  WriteFile(tree / "a.txt", "a");
  WriteFile(tree / "locked/b.txt", "b");
  WriteFile(mRoot / "outside/keep.txt", "keep");
  // The delete must remove this link itself and not follow it, or the file kept outside would be
  // lost.
  fs::create_directory_symlink(mRoot / "outside", tree / "link");
  fs::permissions(tree / "locked/b.txt", fs::perms::owner_read, fs::perm_options::replace);
  // On POSIX systems, removing an entry needs write permission on the folder that holds it. An
  // ordinary user must therefore first get that permission back on this folder. It is locked after
  // its file is written, since nothing could be created in it later.
  fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);

  EXPECT_TRUE(Extensions::DeleteDirectory(tree.string()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(ReadFile(mRoot / "outside/keep.txt"), "keep");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ExtensionsTest, DeleteRefusesPathsOutsideAndMissingFolders) {
  WriteFile(mRoot / "outside/keep.txt", "keep");
  fs::create_directory_symlink(mRoot / "outside", Writable() / "link");
  // Three ways to the same outside folder: named directly, reached by stepping up twice, and
  // reached through a link inside the writable folder.
  for (const fs::path& path : {mRoot / "outside", Writable() / "../../outside", Writable() / "link"}) {
    ClearLog();
    EXPECT_FALSE(Extensions::DeleteDirectory(path.string())) << path;
    EXPECT_EQ(LogCount("outside the app's own folders"), 1) << path;
  }
  EXPECT_TRUE(fs::exists(mRoot / "outside/keep.txt"));
  // A missing folder within the app's folders is a failure too, but with a message of its own, so
  // the two causes can be told apart.
  EXPECT_FALSE(Extensions::DeleteDirectory((Writable() / "missing").string()));
  EXPECT_EQ(LogCount("no folder at"), 1);
}

class MoveTest : public ExtensionsTest {
 protected:
  // Sets the two paths without creating either folder, so each test decides what exists before the
  // move.
  void SetUp() override {
    ExtensionsTest::SetUp();
    mFrom = Writable() / "unzipped";
    mTo = Writable() / "AssetBundle";
  }
  // Every file under a folder with its content, by relative path.
  static std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    // A folder that is not there gives an empty map; the iterator below would throw for it.
    // Folders are left out of the map, so tests look for them with fs::exists.
    if (!fs::exists(root)) return out;
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return out;
  }
  fs::path mFrom, mTo;
};

TEST_F(MoveTest, FilesKeepTheirRelativePlacesAndReplaceWhatIsThere) {
  WriteFile(mFrom / "top.txt", "new top");
  WriteFile(mFrom / "game/pack.ab", "new pack");
  WriteFile(mFrom / "game/deep/x.cfg", "x");
  fs::create_directories(mFrom / "empty/inner");
  // One target file has a counterpart in the source and must be replaced. The other has none and
  // must survive, so the move merges folders instead of swapping them.
  WriteFile(mTo / "game/pack.ab", "old pack");
  WriteFile(mTo / "game/stays.ab", "stays");

  // The slash at the end of the source must not shift the relative paths worked out from it.
  EXPECT_TRUE(Extensions::MoveDirectory(mFrom.string() + "/", mTo.string()));
  EXPECT_FALSE(fs::exists(mFrom));
  EXPECT_EQ(Tree(mTo), (std::map<std::string, std::string>{{"top.txt", "new top"},
                                                            {"game/pack.ab", "new pack"},
                                                            {"game/deep/x.cfg", "x"},
                                                            {"game/stays.ab", "stays"}}));
  EXPECT_FALSE(fs::exists(mTo / "empty"));  // empty folders are not carried over
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MoveTest, OnlyTheSourcePrefixIsReplaced) {
  // A folder below the source whose name repeats the source's own path.
  const fs::path echo = fs::path(mFrom.string().substr(1));
  // The leading slash was cut off because joining an absolute path would replace mFrom instead of
  // extending it. The file's full path now contains the source path twice, and replacing both
  // would send it to the wrong place.
  WriteFile(mFrom / echo / "f.txt", "f");
  EXPECT_TRUE(Extensions::MoveDirectory(mFrom.string(), (Writable() / "cache-move").string()));
  EXPECT_EQ(ReadFile(Writable() / "cache-move" / echo / "f.txt"), "f");
}

TEST_F(MoveTest, SourceWithoutFilesIsStillRemovedAndOtherFoldersWork) {
  // There are only empty folders here, so no file is moved, yet the call succeeds and clears the
  // source away.
  fs::create_directories(mFrom / "a/b");
  EXPECT_TRUE(Extensions::MoveDirectory(mFrom.string(), mTo.string()));
  EXPECT_FALSE(fs::exists(mFrom));

  // The first move removed the source, so it is filled anew. This time the target lies in the
  // cache, a different app folder.
  WriteFile(mFrom / "c.txt", "c");
  const fs::path cached = fs::path(AppFolders::temporaryCachePath()) / "moved";
  EXPECT_TRUE(Extensions::MoveDirectory(mFrom.string(), cached.string()));
  EXPECT_EQ(ReadFile(cached / "c.txt"), "c");
}

TEST_F(MoveTest, SourceInsideTheTargetIsAllowed) {
  // The reverse nesting, a target inside its source, is refused. Here the files move up out of the
  // source, so removing it takes none of them along; its parent stays, although it is now empty.
  const fs::path from = mTo / "background/unzipped";
  WriteFile(from / "game/p.ab", "p");
  EXPECT_TRUE(Extensions::MoveDirectory(from.string(), mTo.string()));
  EXPECT_EQ(ReadFile(mTo / "game/p.ab"), "p");
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(mTo / "background"));
}

TEST_F(MoveTest, RefusedMovesLeaveEverythingInPlace) {
  WriteFile(mFrom / "a.txt", "a");
  WriteFile(mRoot / "outside/o.txt", "o");
  struct Case {
    std::string from, to, logged;
  };
  // The first row differs from its source by a slash alone, so the two must be compared as places
  // and not as text.
  const std::vector<Case> cases = {
      {mFrom.string(), mFrom.string() + "/", "is the source or lies inside it"},
      {mFrom.string(), (mFrom / "sub").string(), "is the source or lies inside it"},
      {mFrom.string(), (mRoot / "outside").string(), "outside the app's own folders"},
      {(mRoot / "outside").string(), mTo.string(), "outside the app's own folders"},
      {(Writable() / "missing").string(), mTo.string(), "no folder at"},
  };
  for (const Case& c : cases) {
    ClearLog();
    EXPECT_FALSE(Extensions::MoveDirectory(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(LogCount(c.logged), 1) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Tree(mFrom), (std::map<std::string, std::string>{{"a.txt", "a"}}));
  EXPECT_EQ(Tree(mRoot / "outside"), (std::map<std::string, std::string>{{"o.txt", "o"}}));
  // The target was never created, so the refusals come before any folder is made.
  EXPECT_FALSE(fs::exists(mTo));
}

TEST_F(MoveTest, FilesThatWouldLandBackInTheSourceStopTheMoveBeforeItStarts) {
  // target/unzipped/x would be inside the source, which is removed at the end.
  WriteFile(mFrom / "a.txt", "a");
  // With the writable folder as target, this file's new place would be the source's own top level.
  // The other file would land outside the source, and finding it unmoved shows that every file is
  // checked before the first one moves.
  WriteFile(mFrom / "unzipped/x.txt", "x");
  EXPECT_FALSE(Extensions::MoveDirectory(mFrom.string(), Writable().string()));
  EXPECT_EQ(LogCount("would lie inside the source"), 1);
  EXPECT_EQ(Tree(mFrom), (std::map<std::string, std::string>{{"a.txt", "a"}, {"unzipped/x.txt", "x"}}));
}

TEST_F(MoveTest, FailedFileMoveKeepsTheRestInTheSource) {
  WriteFile(mFrom / "a/1.txt", "1");
  WriteFile(mFrom / "b/2.txt", "2");
  // A file cannot take the place of a folder, which makes exactly one of the two moves fail.
  fs::create_directories(mTo / "b/2.txt");  // a folder where the file must go
  EXPECT_FALSE(Extensions::MoveDirectory(mFrom.string(), mTo.string()));
  EXPECT_EQ(LogCount("could not move"), 1);
  EXPECT_TRUE(fs::exists(mFrom / "b/2.txt"));
  // The order in which the files are visited is not fixed, so a/1.txt may be in either tree. The
  // sum shows that no file was lost or doubled; the blocking folder is not counted, being no file.
  EXPECT_EQ(Tree(mFrom).size() + Tree(mTo).size(), 2u);
}

// ---------------------------------------------------------------- dates

TEST_F(ExtensionsTest, DateStringPadsAllButTheYear) {
  // The time zone must be set, and tzset called, before local times are built, so the results do
  // not depend on the machine. The setting stays for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(Extensions::GetTavroDateString(LocalClock::FromLocal(2019, 3, 2, 4, 5, 6)), "20190302040506");
  EXPECT_EQ(Extensions::GetTavroDateString(LocalClock::FromLocal(2020, 12, 31, 23, 59, 59)), "20201231235959");
}

}  // namespace
