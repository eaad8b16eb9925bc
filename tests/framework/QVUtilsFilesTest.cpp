/*
 * Exercises the file side of QVUtils along with its small helpers for disk space, dates, random
 * numbers, clicks, vectors and string handles. Tests that read files first write them under the
 * writable or shipped folder, then compare the answer and often the log, because a failure may
 * show as an empty value, a log line or an exception. Web, clock and plug-in answers come from
 * hooks set before the call. Coroutine tests start a routine on a host component, then advance
 * frames with Step before looking at what the callback collected.
 */
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include <plist/plist.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/routine/MonoBehaviour.h"
#include "engine/storage/AppFolders.h"
#include "framework/core/LocalClock.h"
#include "tests/framework/BridgeFixture.h"
#include "tests/support/UnreadableFile.h"

namespace {

namespace fs = std::filesystem;
using Engine::AppFolders;
using ArboTest::UnreadableFile;
using nlohmann::json;

// A fetch whose end and body the test decides.
class FakeFetch : public QVUtils::WebFetch {
 public:
  explicit FakeFetch(std::string body, bool done = true) : mBody(std::move(body)), mDone(done) {}
  bool IsDone() const override { return mDone; }
  // Hands out the body whatever mDone says, so a reader that skipped the IsDone check would get
  // the text too early and fail the waiting tests.
  std::vector<uint8_t> Bytes() const override { return {mBody.begin(), mBody.end()}; }
  void Finish() { mDone = true; }

 private:
  std::string mBody;
  std::atomic<bool> mDone;
};

class QVUtilsFilesTest : public ArboTest::BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // The C library keeps its zone until tzset rereads TZ, so the two calls belong together. Under
    // UTC, local dates come out the same whatever zone the machine is in.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  fs::path Writable() const { return AppFolders::persistentDataPath(); }
  fs::path Shipped() const { return AppFolders::streamingAssetsPath(); }

  Engine::MonoBehaviour* Host() {
    return Engine::GameObject::Create("host")->AddComponent<Engine::MonoBehaviour>();
  }
  // The hook hands the same fetch to each request, so a test that keeps its own pointer can finish
  // a download already under way. It also holds this, so it must not be called once the fixture is
  // gone.
  void ServeUrls(std::shared_ptr<FakeFetch> fetch) {
    QVUtils::WebFetchForTests = [this, fetch](const std::string& url) {
      mFetched.push_back(url);
      return fetch;
    };
  }
  std::vector<std::string> mFetched;
};

// Opens, then fails on its first read.
const fs::path kFailingRead = "/proc/self/mem";

// ---------------------------------------------------------------- folders and names

TEST_F(QVUtilsFilesTest, WritableFolderIsCreatedAndAnsweredWithoutTrailingSlash) {
  const std::string expected = (Writable() / "a/b").string();
  EXPECT_EQ(QVUtils::GetWritableFolderPath("a/b"), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  // The folder exists by now, so this also shows that a repeated request is no error and that the
  // caches path is the same as the writable one.
  EXPECT_EQ(QVUtils::GetCachesFolderPath("a/b/"), expected);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(QVUtilsFilesTest, WritableFolderOutsideTheAppFoldersIsNotCreated) {
  QVUtils::GetWritableFolderPath("../../escaped");
  EXPECT_FALSE(fs::exists(mRoot / "escaped"));
  EXPECT_EQ(LogCount("outside the app's own folders"), 1);
}

TEST_F(QVUtilsFilesTest, TemporaryFolderEndsWithExactlyOneSlash) {
  struct Case {
    json answers;
    std::string expected;
  };
  // A slash is added where the path lacks one and not doubled where it has one. An empty answer
  // stays empty, since a slash alone would name the root of the file system.
  const std::vector<Case> cases = {
      {{{"40", "/sd/tmp"}}, "/sd/tmp/"},
      {{{"40", "/sd/tmp/"}}, "/sd/tmp/"},
      {{{"40", ""}}, ""},
      {json::object(), ""},  // no plug-in answer
  };
  for (const Case& c : cases) {
    UsePlugin(c.answers);
    EXPECT_EQ(QVUtils::GetTemporaryFolderPath(), c.expected) << c.answers.dump();
    ASSERT_EQ(CallsOf("android_callaction_retstring").size(), 1u);
    EXPECT_EQ(CallsOf("android_callaction_retstring")[0], Args(40, ""));
  }
}

TEST_F(QVUtilsFilesTest, FileNamesArePaddedToTheMinimumDigits) {
  struct Case {
    std::string path;
    int no;
    std::string suffix;
    int minDigits;
    std::string expected;
  };
  // minDigits is a lower bound: 7 with 3 gives 007, while 12345 is not cut. The sign is not
  // counted, so -7 with 3 gives -007. Zero still prints one digit when the minimum is 0.
  const std::vector<Case> cases = {
      {"img_", 7, ".png", 3, "img_007.png"},
      {"img_", 12345, ".png", 3, "img_12345.png"},
      {"f", 0, "", 0, "f0"},
      {"n", -7, ".x", 3, "n-007.x"},
      {"{0}_", 1, "_{1}.png", 2, "{0}_01_{1}.png"},  // braces are plain text
  };
  for (const Case& c : cases)
    EXPECT_EQ(QVUtils::CreateFileName(c.path, c.no, c.suffix, c.minDigits), c.expected) << c.expected;
}

TEST_F(QVUtilsFilesTest, FileListRunsFromStartToCountInclusive) {
  // The second argument is the last number, not a length: start 1 and end 3 give f01 to f03, while
  // start 4 is already past the end and gives an empty list.
  TGFramework::BetterList<std::string> list = QVUtils::CreateFileList("f", 3, ".png", 1, 2);
  EXPECT_EQ(list.ToArray(), (std::vector<std::string>{"f01.png", "f02.png", "f03.png"}));
  EXPECT_EQ(QVUtils::CreateFileList("f", 3, ".png", 4, 2).size(), 0);
  EXPECT_EQ(QVUtils::CreateFileList("f", 100, "", 99, 1).ToArray(), (std::vector<std::string>{"f99", "f100"}));
}

// ---------------------------------------------------------------- blocking reads

TEST_F(QVUtilsFilesTest, BlockingReadHonoursAndDropsAByteOrderMark) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::string expected;
  };
  // A byte order mark outranks the encoding passed in, as the UTF-16 rows show. Without a mark the
  // argument decides, so the byte E9 becomes é in Latin-1, a question mark in ASCII and U+FFFD in
  // UTF-8. Rows holding zero bytes give their length, because a plain literal would end at the
  // first zero. The UTF-32 row reads 00 F6 01 00 as 0x1F600, which takes four bytes in UTF-8.
  const std::vector<Case> cases = {
      {"plain", TextEncoding::UTF8, "plain"},
      {"\xEF\xBB\xBF{\"a\":1}", TextEncoding::UTF8, "{\"a\":1}"},
      {std::string("\xFF\xFEh\0i\0", 6), TextEncoding::UTF8, "hi"},             // UTF-16 LE by its mark
      {std::string("\xFE\xFF\0h\0\xE9", 6), TextEncoding::ASCII, "h\xC3\xA9"},  // UTF-16 BE by its mark
      {"caf\xE9", TextEncoding::Latin1, "caf\xC3\xA9"},
      {"caf\xE9", TextEncoding::ASCII, "caf?"},
      {"caf\xE9", TextEncoding::UTF8, "caf\xEF\xBF\xBD"},  // malformed byte: U+FFFD
      {std::string("h\0\0\0\x00\xF6\x01\0", 8), TextEncoding::UTF32LE, "h\xF0\x9F\x98\x80"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path file = Writable() / ("t" + std::to_string(n++) + ".txt");
    WriteFile(file, c.bytes);
    EXPECT_EQ(QVUtils::ReadFileAllText(file.string(), c.encoding), c.expected) << file;
  }
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(QVUtilsFilesTest, BlockingReadOfAMissingFileGivesEmptyTextAndOneErrorLine) {
  // The second path is the writable folder itself: it exists, but a directory is answered like a
  // file that is not there.
  for (const fs::path& path : {Writable() / "missing.txt", Writable()}) {
    ClearLog();
    EXPECT_EQ(QVUtils::ReadFileAllText(path.string()), "");
    EXPECT_EQ(LogOf(Engine::LogLevel::Error), std::vector<std::string>{"File not exist at: " + path.string()});
  }
}

TEST_F(QVUtilsFilesTest, BlockingUrlReadKeepsTheMarkAndGivesUpQuietlyAfterTheBound) {
  ServeUrls(std::make_shared<FakeFetch>("\xEF\xBB\xBFhi"));
  EXPECT_EQ(QVUtils::ReadFileAllText("http://host/a.txt"), "\xEF\xBB\xBFhi");
  EXPECT_EQ(mFetched, std::vector<std::string>{"http://host/a.txt"});

  ServeUrls(std::make_shared<FakeFetch>("never", false));
  // This fetch never finishes, so the read ends when the 0.05 seconds are up. With an empty string
  // and no log line, a caller cannot tell a timeout from an empty body.
  QVUtils::UrlReadTimeoutSeconds = 0.05;
  EXPECT_EQ(QVUtils::ReadFileAllText("http://host/stalled.txt"), "");
  EXPECT_TRUE(mLog.empty());
}

TEST_F(QVUtilsFilesTest, BlockingReadOfAFileThatCannotBeReadThrows) {
  // Both paths exist yet give no text; the first read of /proc/self/mem hits unmapped memory at
  // address 0. Neither may pass for a missing file, so the error is thrown instead of logged.
  for (const fs::path& path : {UnreadableFile(Writable() / "socket"), kFailingRead}) {
    SCOPED_TRACE(path);
    try {
      QVUtils::ReadFileAllText(path.string());
      ADD_FAILURE() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot read the file at " + path.string()), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(mLog.empty());
}

// ---------------------------------------------------------------- routine reads

TEST_F(QVUtilsFilesTest, RoutineReadCallsBackAFrameLaterAndNeverForAMissingFile) {
  WriteFile(Writable() / "r.txt", "\xEF\xBB\xBFrouted");
  std::vector<std::string> got;
  auto keep = [&](const std::string& text) { got.push_back(text); };
  Engine::MonoBehaviour* host = Host();
  host->StartCoroutine(QVUtils::ReadFileAllText((Writable() / "r.txt").string(), keep));
  // Latin-1 would turn the mark into three visible characters, so getting plain "routed" shows
  // that the mark wins here as it does in a blocking read.
  host->StartCoroutine(QVUtils::ReadFileAllText((Writable() / "r.txt").string(), TextEncoding::Latin1, keep));
  host->StartCoroutine(QVUtils::ReadFileAllText((Writable() / "gone.txt").string(), keep));
  EXPECT_TRUE(got.empty());
  Step(3);
  EXPECT_EQ(got, (std::vector<std::string>{"routed", "routed"}));
  EXPECT_EQ(LogOf(Engine::LogLevel::Error),
            std::vector<std::string>{"File not exist at: " + (Writable() / "gone.txt").string()});
  // The routine for gone.txt has ended too. Code that waits for the callback alone would wait
  // forever; the error line is the sign of failure.
  EXPECT_EQ(host->RunningRoutineCount(), 0);
}

TEST_F(QVUtilsFilesTest, RoutineReadOfAFileThatCannotBeReadEndsWithTheErrorAndNoCallback) {
  const fs::path socket = UnreadableFile(Writable() / "socket");
  int calls = 0;
  Engine::MonoBehaviour* host = Host();
  host->StartCoroutine(QVUtils::ReadFileAllText(socket.string(), [&](const std::string&) { ++calls; }));
  Step(3);
  // Where the blocking read throws, the routine turns the same failure into a log line. It must
  // also be gone afterwards, not left to try again each frame.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(host->RunningRoutineCount(), 0);
  EXPECT_EQ(LogCount("cannot read the file at " + socket.string()), 1);
}

TEST_F(QVUtilsFilesTest, RoutineUrlReadWaitsForTheFetch) {
  auto fetch = std::make_shared<FakeFetch>("body", false);
  ServeUrls(fetch);
  std::vector<std::string> got;
  Host()->StartCoroutine(QVUtils::ReadFileAllText("http://host/x", [&](const std::string& t) { got.push_back(t); }));
  // The fetch is still open during these five frames, so the routine has to keep waiting without
  // giving up. After Finish, two more frames are enough for the callback.
  Step(5);
  EXPECT_TRUE(got.empty());
  fetch->Finish();
  Step(2);
  EXPECT_EQ(got, std::vector<std::string>{"body"});
}

TEST_F(QVUtilsFilesTest, ShippedTextsAreReadUnderTheShippedFolder) {
  WriteFile(Shipped() / "cfg/summary.json", "{\"v\":2}");
  WriteFile(Writable() / "abs.txt", "absolute");
  EXPECT_EQ(QVUtils::ReadStreamingAssetsFileAllText("cfg/summary.json"), "{\"v\":2}");
  // An absolute path replaces the folder.
  EXPECT_EQ(QVUtils::ReadStreamingAssetsFileAllText((Writable() / "abs.txt").string()), "absolute");

  std::vector<std::string> got;
  Host()->StartCoroutine(
      QVUtils::ReadStreamingAssetsFileAllText("cfg/summary.json", [&](const std::string& t) { got.push_back(t); }));
  Step(2);
  EXPECT_EQ(got, std::vector<std::string>{"{\"v\":2}"});
}

// ---------------------------------------------------------------- property lists

const std::string kDictPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>name</key><string>Arbo</string>
  <key>level</key><integer>3</integer>
  <key>below</key><integer>-2</integer>
  <key>speed</key><real>1.5</real>
  <key>on</key><true/>
  <key>when</key><date>2019-03-02T04:05:06Z</date>
  <key>blob</key><data>AQID</data>
  <key>list</key><array><string>a</string><integer>1</integer></array>
  <key>inner</key><dict><key>k</key><string>v</string></dict>
</dict></plist>)";

TEST_F(QVUtilsFilesTest, PlistDictionaryGivesEveryKindOfValue) {
  WriteFile(Shipped() / "info.plist", "\xEF\xBB\xBF" + kDictPlist);
  auto dict = QVUtils::ReadStreamingAssetsPlist("info.plist");
  ASSERT_TRUE(dict.has_value());
  EXPECT_EQ(dict->size(), 9u);
  EXPECT_EQ(dict->at("name"), "Arbo");
  EXPECT_EQ(dict->at("level"), 3);
  EXPECT_EQ(dict->at("below"), -2);
  EXPECT_EQ(dict->at("speed"), 1.5);
  EXPECT_EQ(dict->at("on"), true);
  // JSON has no date type, so a date arrives as its text. Data stays binary, with the base64 text
  // AQID decoded to the bytes 1, 2 and 3.
  EXPECT_EQ(dict->at("when"), "2019-03-02T04:05:06Z");
  EXPECT_EQ(dict->at("blob").get_binary(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(dict->at("list"), json::parse(R"(["a", 1])"));
  EXPECT_EQ(dict->at("inner"), json::parse(R"({"k": "v"})"));
}

TEST_F(QVUtilsFilesTest, PlistArrayAndBinaryPlistsAreRead) {
  WriteFile(Shipped() / "list.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string><real>2</real></array></plist>");
  EXPECT_EQ(QVUtils::ReadStreamingAssetsPlistArray("list.plist"), (std::vector<json>{"x", 2.0}));

  plist_t root = plist_new_dict();
  // The dictionary takes over the new string node, so freeing root later frees both and the node
  // must not be freed on its own.
  plist_dict_set_item(root, "k", plist_new_string("binary"));
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  // The length is needed because a binary plist contains zero bytes, and the copy has to be made
  // before the library's buffer is freed.
  WriteFile(Shipped() / "bin.plist", std::string(bin, length));
  plist_to_bin_free(bin);
  plist_free(root);
  auto dict = QVUtils::ReadStreamingAssetsPlist("bin.plist");
  ASSERT_TRUE(dict.has_value());
  EXPECT_EQ(dict->at("k"), "binary");
}

struct PlistCase {
  bool asArray;
  std::string file, message;
};

bool ReadPlist(const PlistCase& c) {
  return c.asArray ? QVUtils::ReadStreamingAssetsPlistArray(c.file).has_value()
                   : QVUtils::ReadStreamingAssetsPlist(c.file).has_value();
}

TEST_F(QVUtilsFilesTest, AMissingOrEmptyPlistAnswersNoneWithALogLine) {
  // The file holds just the three bytes of the mark, so it counts as empty once the mark is
  // dropped, not as text that fails to parse.
  WriteFile(Shipped() / "empty.plist", "\xEF\xBB\xBF");
  const PlistCase cases[] = {{false, "empty.plist", "the property list is empty"},
                             {true, "missing.plist", "File not exist at: "}};
  for (const PlistCase& c : cases) {
    ClearLog();
    EXPECT_FALSE(ReadPlist(c)) << c.file;
    EXPECT_EQ(LogCount(c.message), 1) << c.file;
  }
}

TEST_F(QVUtilsFilesTest, APlistThatDoesNotParseOrHasTheOtherRootThrows) {
  WriteFile(Shipped() / "dict.plist", kDictPlist);
  WriteFile(Shipped() / "list.plist", "<plist version=\"1.0\"><array/></plist>");
  WriteFile(Shipped() / "broken.plist", "<plist><dict><key>a</key>");
  std::string deep;
  // The arrays are closed properly by the next loop, so the text is well formed and depth alone
  // makes the read fail.
  for (int i = 0; i < 300; ++i) deep += "<array>";
  for (int i = 0; i < 300; ++i) deep += "</array>";
  WriteFile(Shipped() / "deep.plist", "<plist version=\"1.0\">" + deep + "</plist>");
  const PlistCase cases[] = {
      {true, "dict.plist", "ReadStreamingAssetsPlistArray: the property list's root is not an array: "},
      {false, "list.plist", "ReadStreamingAssetsPlist: the property list's root is not a dictionary: "},
      {false, "broken.plist", "ReadStreamingAssetsPlist: not a readable property list: "},
      {true, "deep.plist", "ReadStreamingAssetsPlistArray: the property list is nested too deeply: "},
  };
  for (const PlistCase& c : cases) {
    try {
      ReadPlist(c);
      ADD_FAILURE() << c.file << ": no error";
    } catch (const std::runtime_error& e) {
      // A system_error is also a runtime_error and would be caught here, but the whole message is
      // compared, so one with other words still fails.
      EXPECT_EQ(e.what(), c.message + (Shipped() / c.file).string());
    }
  }
  UnreadableFile(Shipped() / "socket.plist");
  EXPECT_THROW(QVUtils::ReadStreamingAssetsPlist("socket.plist"), std::system_error);
  EXPECT_TRUE(mLog.empty());
}

// ---------------------------------------------------------------- folder walk

class FileWalkTest : public QVUtilsFilesTest {
 protected:
  void SetUp() override {
    QVUtilsFilesTest::SetUp();
    mTree = (Writable() / "tree").string();
    for (const char* f : {"a.png", "a.png.meta", "Sub.meta", "Sub/b.txt", "Sub/b.txt.meta", "Sub/Deep/c.txt",
                          "Skip/d.txt"})
      WriteFile(mTree + "/" + f, "x");
  }
  // An empty root stands for mTree. The paths are copied out because the next query reuses the
  // list, and they lose the mTree prefix and its slash. The set hides order and duplicates.
  std::set<std::string> Walk(bool needMeta, const std::vector<std::string>& exclude = {}, std::string root = "") {
    std::set<std::string> out;
    for (const std::string& p : QVUtils::QueryAllFilePaths(root.empty() ? mTree : root, needMeta, exclude))
      out.insert(p.substr(mTree.size() + 1));
    return out;
  }
  std::string mTree;
};

TEST_F(FileWalkTest, MetaFilesOfFoldersAreLeftOutAndOthersByTheFlag) {
  using Set = std::set<std::string>;
  EXPECT_EQ(Walk(false), (Set{"a.png", "Sub/b.txt", "Sub/Deep/c.txt", "Skip/d.txt"}));
  EXPECT_EQ(Walk(true), (Set{"a.png", "a.png.meta", "Sub/b.txt", "Sub/b.txt.meta", "Sub/Deep/c.txt", "Skip/d.txt"}));
  // Excluded names match folders at different depths: Skip lies in the root, Deep inside Sub.
  // Naming the root folder itself leaves nothing, and a root that does not exist gives an empty
  // list.
  EXPECT_EQ(Walk(false, {"Skip", "Deep"}), (Set{"a.png", "Sub/b.txt"}));
  EXPECT_EQ(Walk(false, {"tree"}), Set{});
  EXPECT_EQ(Walk(false, {}, mTree + "/nowhere"), Set{});
}

TEST_F(FileWalkTest, FilesOfAFolderComeBeforeItsSubfoldersAndTheListIsShared) {
  std::vector<std::string>& first = QVUtils::QueryAllFilePaths(mTree + "/Sub", false);
  EXPECT_EQ(first, (std::vector<std::string>{mTree + "/Sub/b.txt", mTree + "/Sub/Deep/c.txt"}));
  std::vector<std::string>& second = QVUtils::QueryAllFilePaths(mTree + "/Skip", false);
  EXPECT_EQ(&first, &second);
  // first was not assigned again, yet it now holds the Skip file. A caller that needs a result
  // past the next query has to copy it.
  EXPECT_EQ(first, std::vector<std::string>{mTree + "/Skip/d.txt"});
}

TEST_F(FileWalkTest, LinkedFoldersAreNotWalked) {
  // The link points back to the tree that holds it, so following it would add paths such as
  // Sub/loop/a.png. The count stays at four, so the link is not listed as a file either.
  fs::create_directory_symlink(mTree, mTree + "/Sub/loop");
  EXPECT_EQ(Walk(false).size(), 4u);
}

// ---------------------------------------------------------------- disk, dates, random, clicks

TEST_F(QVUtilsFilesTest, AvailableSpaceIsThePluginsFigure) {
  mPlugin = Engine::SimulatedPlugin::FromJson(
      {{"answers", {{"qv.utils.FreeDiskSpace", {{"CheckAvailableSpace", {{"1", "2048"}}}}}}}});
  Engine::NativeBridge::SetPlugin(mPlugin);
  EXPECT_EQ(QVUtils::CheckAvailableSpace(), 2048);
  ASSERT_EQ(mPlugin->Calls().size(), 1u);
  EXPECT_EQ(mPlugin->Calls()[0].args, (std::vector<Engine::NativeValue>{int64_t{1}}));

  // No figure, from no plug-in or a word: 0, never a figure of its own.
  UsePlugin(json::object());
  EXPECT_EQ(QVUtils::CheckAvailableSpace(), 0);
  EXPECT_EQ(LogCount("CheckAvailableSpace: the free-disk-space plug-in gave no figure"), 1);
  Engine::NativeBridge::SetPlugin(Engine::SimulatedPlugin::FromJson(
      {{"answers", {{"qv.utils.FreeDiskSpace", {{"CheckAvailableSpace", {{"1", "lots"}}}}}}}}));
  EXPECT_EQ(QVUtils::CheckAvailableSpace(), 0);
  // The log is not cleared between the two cases; the quoted answer at the end sets this line
  // apart from the one before.
  EXPECT_EQ(LogCount("CheckAvailableSpace: the free-disk-space plug-in gave no figure: \"lots\""), 1);
}

TEST_F(QVUtilsFilesTest, DateStringsAreFourteenAndEightDigits) {
  LocalClock::NowForTests = [] { return LocalClock::FromLocal(2019, 3, 2, 4, 5, 6); };
  EXPECT_EQ(QVUtils::GetSystemYMDHMS(), "20190302040506");
  EXPECT_EQ(QVUtils::GetSystemYMD(), "20190302");
  LocalClock::NowForTests = [] { return LocalClock::FromLocal(2024, 12, 31, 23, 59, 58); };
  EXPECT_EQ(QVUtils::GetSystemYMDHMS(), "20241231235958");
}

TEST_F(QVUtilsFilesTest, RandomIntStaysBelowCountAndFollowsTheEngineGenerator) {
  Engine::Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 200; ++i) first.push_back(QVUtils::RandomInt(5));
  EXPECT_EQ(std::set<int>(first.begin(), first.end()), (std::set<int>{0, 1, 2, 3, 4}));
  Engine::Random::InitState(42);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(QVUtils::RandomInt(5), first[static_cast<size_t>(i)]);
  EXPECT_EQ(QVUtils::RandomInt(1), 0);
  // A count of 0 or less leaves no number to pick, yet the answer is 0, so a caller must rule out
  // an empty list before using it as an index.
  EXPECT_EQ(QVUtils::RandomInt(0), 0);
  EXPECT_EQ(QVUtils::RandomInt(-3), 0);
}

TEST_F(QVUtilsFilesTest, RefusedClickDoesNotRestartTheWait) {
  // Frame times: 0, 0.5, 1.0167 and 1.2 s.
  const std::vector<std::pair<int, bool>> steps = {{0, true}, {30, false}, {31, true}, {11, false}};
  // The click at 0 starts a one-second wait. Had the refused click at 0.5 restarted it, the one at
  // 1.0167 would come just 0.5167 s later and be refused. The last click comes about 0.18 s after
  // an allowed one.
  for (auto [frames, allowed] : steps) {
    Step(frames);
    EXPECT_EQ(QVUtils::CanClick("a", 1), allowed) << Engine::Time::realtimeSinceStartup();
  }
}

TEST_F(QVUtilsFilesTest, DefaultClickKeyIsShared) {
  EXPECT_TRUE(QVUtils::CanClick(3));
  EXPECT_FALSE(QVUtils::CanClick("_default_", 3));
  EXPECT_TRUE(QVUtils::CanClick("other", 3));
  EXPECT_EQ(QVUtils::s_canClickLastTimeMap.size(), 2u);
}

// ---------------------------------------------------------------- vectors in text

TEST_F(QVUtilsFilesTest, VectorsAreReadOutOfBrackets) {
  using V2 = Engine::Vector2;
  using V3 = Engine::Vector3;
  const std::vector<std::pair<std::string, V2>> positions = {
      {"(12.5,3)", {12.5f, 3}}, {"12", {0, 0}}, {",5)", {0, 0}}, {"( 4 , 5 )", {4, 5}}, {"(a,2)", {0, 2}}, {"(1,", {1, 0}}};
  // This parser is lenient: a part that is not a number becomes 0 while the other is kept, as in
  // (a,2). Text with no comma, or with one in front, gives the zero vector.
  for (auto& [text, v] : positions) EXPECT_EQ(QVUtils::ParsePositionString(text), v) << text;
  EXPECT_EQ(QVUtils::ParseVector2String("(1, 2)"), V2(1, 2));
  EXPECT_EQ(QVUtils::ParseVector2String("(-1.5, 0.25)"), V2(-1.5f, 0.25f));
  EXPECT_EQ(QVUtils::ParseVector3String("(1, 2, 3)"), V3(1, 2, 3));
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());

  // Without the commas they expect, the failure is the caller's.
  EXPECT_THROW(QVUtils::ParseVector2String("(1 2)"), std::invalid_argument);
  EXPECT_THROW(QVUtils::ParseVector3String("(1, 2)"), std::invalid_argument);
  EXPECT_THROW(QVUtils::ParseVector3String("(1 2 3)"), std::invalid_argument);
}

// ---------------------------------------------------------------- zero-terminated copies

TEST_F(QVUtilsFilesTest, AnsiCopiesLiveUnderHandlesUntilReleased) {
  const QVUtils::AnsiHandle a = QVUtils::CreateAnsi("héllo");
  // The string has seven bytes with a zero in the middle; read back, the copy ends at that zero
  // and "off" is lost.
  const QVUtils::AnsiHandle b = QVUtils::CreateAnsi(std::string("cut\0off", 7));
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(QVUtils::AnsiToStr(a), "héllo");
  EXPECT_EQ(QVUtils::AnsiToStr(b), "cut");
  EXPECT_EQ(QVUtils::CreateAnsi(std::nullopt), 0);
  EXPECT_EQ(QVUtils::AnsiToStr(0), std::nullopt);
  EXPECT_TRUE(mLog.empty());

  QVUtils::ReleaseAnsi(a);
  EXPECT_EQ(QVUtils::AnsiToStr(a), std::nullopt);
  QVUtils::ReleaseAnsi(a);
  // A number a script made up names nothing.
  EXPECT_EQ(QVUtils::AnsiToStr(reinterpret_cast<intptr_t>(&b)), std::nullopt);
  // The errors are the lookups of the released handle and of the made-up number; the warning is
  // the second release of a. The made-up number is the address of readable memory, so getting no
  // text shows that a handle is not simply followed as a pointer.
  EXPECT_EQ(LogOf(Engine::LogLevel::Error).size(), 2u);
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning).size(), 1u);
  EXPECT_EQ(QVUtils::AnsiToStr(b), "cut");
}

}  // namespace
