// The local game state: its file, what survives a save and a load, files that
// are not the record, and saves killed half-way.
#include "content/catalogue/LocalGameStateInfo.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Format.h"
#include "tests/content/CatalogueFixture.h"

namespace {

using ContentTest::CatalogueFixture;
using Engine::LogLevel;
using MainApp::AdPicInfo;
using MainApp::BannerInfo;
using MainApp::GameState;
using MainApp::GameStateInfo;
using MainApp::LocalGameStateInfo;
namespace fs = std::filesystem;

class LocalGameStateInfoTest : public CatalogueFixture {
 protected:
  // Release has to come first: while an instance is held, Load hands back that same object, and a
  // test would then compare the state with itself instead of with what the file holds.
  static std::shared_ptr<LocalGameStateInfo> Reloaded() {
    LocalGameStateInfo::Release();
    return LocalGameStateInfo::Load();
  }
  // The table and the caller share one object, so fields set on the returned game after this call
  // still reach the next Save. The name serves both as table key and as gameName.
  static std::shared_ptr<GameStateInfo> AddGame(LocalGameStateInfo& state, const std::string& name) {
    auto game = std::make_shared<GameStateInfo>();
    game->gameName = name;
    state.mLocalGameStateInfo->Set(name, game);
    return game;
  }
};

TEST_F(LocalGameStateInfoTest, AFirstRunStartsEmpty) {
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();
  ASSERT_NE(state, nullptr);
  // With an instance already made, Load gives the same pointer and does not build a second state.
  EXPECT_EQ(LocalGameStateInfo::Load(), state);
  EXPECT_EQ(LocalGameStateInfo::Instance(), state);
  EXPECT_TRUE(state->GetGameList().empty());
  EXPECT_EQ(state->GetGameStateInfo("game001"), nullptr);
  EXPECT_EQ(state->GetBannerInfo("other"), nullptr);
  EXPECT_EQ(state->mLocalMainAppStateInfo, nullptr);
  EXPECT_TRUE(LogOf(LogLevel::Error).empty());
  // Starting without a file is neither an error nor a reason to write one; the file first appears
  // with a Save.
  EXPECT_FALSE(fs::exists(StateFile()));
}

TEST_F(LocalGameStateInfoTest, ASavedRecordComesBackWithEveryStoredField) {
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();
  std::shared_ptr<GameStateInfo> game = AddGame(*state, "game001");
  game->gameState = 2;
  game->isNewGame = true;
  game->showName = "小熊";
  game->version = 7;
  // iconInfo and adPic are there as soon as a game is constructed, so they are filled in place.
  // The main app record starts null and has to be created further down.
  game->iconInfo->filename = "i.png";
  game->iconInfo->version = 3;
  auto ad = std::make_shared<AdPicInfo>();
  ad->filename = "a.png";
  ad->version = 4;
  ad->subtype = "s";
  game->adPic->push_back(ad);
  int events = 0;
  // The counter must still be 0 at the end: writing the gameState field directly, saving and
  // loading do not announce anything. Only SetGameState does.
  game->OnGameStateChangeCallback.Add([&](std::string) { ++events; });
  // Added second although it sorts before "game001", so a table that ordered its keys would fail
  // the text and list comparisons below. "b" before "a" does the same for the manifest.
  AddGame(*state, "game000");
  auto banner = std::make_shared<BannerInfo>();
  banner->app = "other";
  banner->url_prefix = "http://b";
  banner->filename = "b.png";
  banner->version = 2;
  state->mLocalBannerInfoDic->Set("other", banner);
  state->mLocalMainAppStateInfo = std::make_shared<MainApp::MainAppStateInfo>();
  state->mLocalMainAppStateInfo->minVersion = "1.0";
  state->mLocalMainAppStateInfo->version = 9;
  state->MainResourcesManifest = "main";
  // This table is optional and holds nothing until emplace, which must come before the first Set.
  // ResAssetBundleInfo is left unset on purpose and is written as null.
  state->SugGameResourcesManifest.emplace();
  state->SugGameResourcesManifest->Set("b", "2");
  state->SugGameResourcesManifest->Set("a", "1");
  ASSERT_TRUE(state->Save());

  // The whole text is compared, so field order, defaults and nulls are all part of the format. The
  // untouched game000 shows the defaults: showName is null, version is 0 and adPic is an empty
  // list, while the ad's type, never set here, comes out as "image".
  EXPECT_EQ(ReadFile(StateFile()),
            R"({"mLocalGameStateInfo":{"game001":{"gameName":"game001","gameState":2,"isNewGame":true,"showName":"小熊",)"
            R"("version":7,"iconInfo":{"filename":"i.png","version":3},"adPic":[{"type":"image","filename":"a.png",)"
            R"("version":4,"subtype":"s"}]},"game000":{"gameName":"game000","gameState":0,"isNewGame":false,)"
            R"("showName":null,"version":0,"iconInfo":{"filename":"","version":0},"adPic":[]}},)"
            R"("mLocalBannerInfoDic":{"other":{"app":"other","url_prefix":"http://b","filename":"b.png","version":2}},)"
            R"("mLocalMainAppStateInfo":{"minVersion":"1.0","version":9},"MainResourcesManifest":"main",)"
            R"("SugGameResourcesManifest":{"b":"2","a":"1"},"ResAssetBundleInfo":null})");
  EXPECT_TRUE(NoTemporaries(StateFile().parent_path()));
  // Only the start of the message is matched, since the time that follows differs from run to run.
  EXPECT_TRUE(Logged(LogLevel::Info, "LocalGameStateInfo Save use "));

  std::shared_ptr<LocalGameStateInfo> again = Reloaded();
  // The old state is still held here, so its address cannot be reused and a different pointer
  // proves that a new object was loaded.
  ASSERT_NE(again, state);
  EXPECT_EQ(again->GetGameList(), (std::vector<std::string>{"game001", "game000"}));
  std::shared_ptr<GameStateInfo> back = again->GetGameStateInfo("game001");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetGameState(), GameState::Latest);
  EXPECT_TRUE(back->isNewGame);
  EXPECT_EQ(back->showName, "小熊");
  EXPECT_EQ(back->iconInfo->filename, "i.png");
  EXPECT_EQ((*back->adPic)[0]->subtype, "s");
  // Listeners are not part of the record: one was attached before the save, and the loaded game
  // has none.
  EXPECT_EQ(back->OnGameStateChangeCallback.Count(), 0u);
  EXPECT_EQ(again->GetBannerInfo("other")->url_prefix, "http://b");
  EXPECT_EQ(again->mLocalMainAppStateInfo->version, 9);
  std::vector<std::string> keys;
  for (const auto& [key, value] : *again->SugGameResourcesManifest) keys.push_back(key + "=" + value);
  EXPECT_EQ(keys, (std::vector<std::string>{"b=2", "a=1"}));
  EXPECT_FALSE(again->ResAssetBundleInfo);
  EXPECT_EQ(events, 0);
}

TEST_F(LocalGameStateInfoTest, SetGameStateAnnouncesEveryCall) {
  std::shared_ptr<GameStateInfo> game = AddGame(*LocalGameStateInfo::Instance(), "game001");
  std::vector<std::string> seen;
  game->OnGameStateChangeCallback.Add([&](std::string name) { seen.push_back(name); });
  game->SetGameState(GameState::CanUpdate);
  // Setting the value it already has still calls the listeners, which is why the name is seen
  // twice. Listeners must therefore not take a call as proof of a change.
  game->SetGameState(GameState::CanUpdate);
  EXPECT_EQ(game->GetGameState(), GameState::CanUpdate);
  EXPECT_EQ(game->gameState, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"game001", "game001"}));
}

TEST_F(LocalGameStateInfoTest, FilesThatHoldNoRecordButAreFineLoad) {
  struct Case {
    const char* name;
    std::string text;
    size_t games;
  };
  // Each text is valid input, and games is the number of entries expected from it. The byte-order
  // mark case has one game "g" with no fields at all, so missing fields are accepted too, and a
  // null table counts as an empty one.
  const std::vector<Case> cases = {
      {"null", "null", 0},
      {"null with spaces", " null\n", 0},
      {"byte-order mark", "\xEF\xBB\xBF{\"mLocalGameStateInfo\":{\"g\":{}}}", 1},
      {"keys in another order", R"({"MainResourcesManifest":"m","mLocalGameStateInfo":{"g":{"gameState":1}}})", 1},
      {"a key of a newer version", R"({"mLocalGameStateInfo":{"g":{"newer":[1]}},"newField":{"x":1}})", 1},
      {"null tables", R"({"mLocalGameStateInfo":null,"mLocalBannerInfoDic":null})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case checks that no error was logged, so lines from an earlier case must not remain.
    ClearLog();
    WriteFile(StateFile(), c.text);
    std::shared_ptr<LocalGameStateInfo> state = Reloaded();
    EXPECT_EQ(state->GetGameList().size(), c.games);
    EXPECT_TRUE(LogOf(LogLevel::Error).empty());
    EXPECT_FALSE(fs::exists(StateFile().string() + ".corrupt"));
    ASSERT_TRUE(state->Save());
    EXPECT_EQ(ReadFile(StateFile()).find("newer"), std::string::npos);  // unknown keys go at the next save
    EXPECT_EQ(ReadFile(StateFile()).find("newField"), std::string::npos);
  }
}

TEST_F(LocalGameStateInfoTest, AFileThatIsNotTheRecordIsKeptAsideAndTheStateStartsEmpty) {
  // The last text is built with an explicit length of 4 because it contains a zero byte, at which
  // a plain literal would end after two bytes.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"cut short", R"({"mLocalGameStateInfo":{"game001":{"gameName":"gam)"},
      {"wrong kind", R"({"mLocalGameStateInfo":{"game001":{"gameState":"two"}}})"},
      {"empty file", ""},
      {"an array", "[1,2]"},
      {"not text", std::string("\xff\xfe\x00\x01", 4)},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    ClearLog();
    // The copy left by the previous case has to go, or the checks below could be met by a file
    // this case did not produce.
    fs::remove(StateFile().string() + ".corrupt");
    WriteFile(StateFile(), text);
    std::shared_ptr<LocalGameStateInfo> state = Reloaded();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->GetGameList().empty());
    EXPECT_TRUE(Logged(LogLevel::Error, "kept as " + StateFile().string() + ".corrupt, the state starts empty"));
    EXPECT_EQ(ReadFile(StateFile().string() + ".corrupt"), text);
    // The bad file is moved aside and not copied, so its old name is free for the next save.
    EXPECT_FALSE(fs::exists(StateFile()));

    // The next save starts a fresh file; the kept one is never touched.
    AddGame(*state, "new");
    ASSERT_TRUE(state->Save());
    EXPECT_EQ(ReadFile(StateFile().string() + ".corrupt"), text);
    EXPECT_EQ(Reloaded()->GetGameList(), std::vector<std::string>{"new"});
  }
}

TEST_F(LocalGameStateInfoTest, AFailedSaveIsReportedAndLeavesTheRecord) {
  std::shared_ptr<LocalGameStateInfo> state = LocalGameStateInfo::Instance();
  AddGame(*state, "game001");
  // Making a child folder turns the state file's own path into a non-empty folder, which a file
  // cannot replace. This comes after Instance, so the load itself did not meet the obstacle.
  fs::create_directories(StateFile() / "in-the-way");  // a folder where the file goes
  ClearLog();
  EXPECT_FALSE(state->Save());
  EXPECT_TRUE(Logged(LogLevel::Error, "LocalGameStateInfo.Save: "));
  EXPECT_FALSE(LogContains("LocalGameStateInfo Save use"));
  // A failed save returns false and logs an error without the timing line, but the games in memory
  // stay, so the caller can try again.
  EXPECT_EQ(state->GetGameList(), std::vector<std::string>{"game001"});
  EXPECT_TRUE(NoTemporaries(StateFile().parent_path()));
}

TEST_F(LocalGameStateInfoTest, LoadingClearsTemporariesOfAnInterruptedSave) {
  const fs::path folder = StateFile().parent_path();
  WriteFile(StateFile(), R"({"mLocalGameStateInfo":{"g":{}}})");
  // Half a record under the temporary name: the load must take "g" from the real file, ignore "h",
  // and delete this one. The file below has the same ending but another base name, so it must
  // stay.
  WriteFile(folder / "localgamestateinfo.json.tmp4242_0", R"({"mLocalGameStateInfo":{"g":{},"h")");
  WriteFile(folder / "other.json.tmp4242_0", "not ours");
  EXPECT_EQ(LocalGameStateInfo::Load()->GetGameList(), std::vector<std::string>{"g"});
  EXPECT_FALSE(fs::exists(folder / "localgamestateinfo.json.tmp4242_0"));
  EXPECT_TRUE(fs::exists(folder / "other.json.tmp4242_0"));
}

TEST(LocalGameStateInfoSaveTime, TheLogShowsTheMillisecondPart) {
  using namespace std::chrono;
  // The number is the millisecond part of the time, not the total: 1250 ms gives 250 and 3 s gives
  // 0. Fractions are cut off, not rounded, so 999999 microseconds give 999.
  const std::vector<std::pair<nanoseconds, std::string>> cases = {
      {milliseconds(12), "LocalGameStateInfo Save use 12ms"},
      {milliseconds(1250), "LocalGameStateInfo Save use 250ms"},
      {microseconds(999999), "LocalGameStateInfo Save use 999ms"},
      {microseconds(300), "LocalGameStateInfo Save use 0ms"},
      {seconds(3), "LocalGameStateInfo Save use 0ms"},
  };
  for (const auto& [elapsed, text] : cases) EXPECT_EQ(LocalGameStateInfo::SaveTimeText(elapsed), text);
}

// ---------------------------------------------------------------- saves killed half-way

// Save n: n games, each of version n, and the text "save n"; a state mixing two saves is torn.
void FillSave(LocalGameStateInfo& state, int n) {
  // Without clearing, games of a larger earlier save would remain and the table size would no
  // longer equal n, which SaveOf relies on.
  state.mLocalGameStateInfo->clear();
  for (int i = 0; i < n; ++i) {
    auto game = std::make_shared<GameStateInfo>();
    game->gameName = "g" + Engine::Format::Int(i);
    game->version = n;
    // For n = 3 this is 200 times 'd'. The letter repeats after 26 saves, so n = 1 and n = 27
    // share it, and the version tells them apart.
    game->showName = std::string(200, static_cast<char>('a' + n % 26));
    state.mLocalGameStateInfo->Set(*game->gameName, game);
  }
  state.MainResourcesManifest = "save " + Engine::Format::Int(n);
}

// The save a state is, or -1 when it is none of them.
int SaveOf(const LocalGameStateInfo& state) {
  if (!state.mLocalGameStateInfo) return -1;
  // The table size proposes n, and everything else has to agree with it. Five games beside the
  // text "save 4" give -1, as does a single game whose version or showName comes from another
  // save.
  const int n = static_cast<int>(state.mLocalGameStateInfo->size());
  if (state.MainResourcesManifest != "save " + Engine::Format::Int(n)) return -1;
  for (const auto& [name, game] : *state.mLocalGameStateInfo)
    if (game->version != n || game->showName != std::string(200, static_cast<char>('a' + n % 26))) return -1;
  return n;
}

TEST_F(LocalGameStateInfoTest, ASaveKilledAtAnyPointNeverLosesOrTearsTheFile) {
  // A complete save 1 is on disk before the first child starts, so from here on the file must
  // exist whenever a child dies.
  FillSave(*LocalGameStateInfo::Instance(), 1);
  ASSERT_TRUE(LocalGameStateInfo::Instance()->Save());
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay(100, 15000);  // microseconds
  std::vector<int> seen;
  for (int round = 0; round < 16; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this branch: its loop has no exit, so it cannot run on into the
    // checks or the fixture's cleanup, which belong to the parent.
    if (child == 0) {
      // Goes on from what is on disk and saves ever other states until it is killed.
      std::shared_ptr<LocalGameStateInfo> state = Reloaded();
      // Counting continues from the save on disk and stays within 1 to 240: 1 leads to 2, and 240
      // leads back to 1. Zero is never written, so the parent can demand at least 1.
      for (int n = SaveOf(*state);; ) {
        n = n % 240 + 1;
        FillSave(*state, n);
        state->Save();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    if (round == 15) {
      // On a loaded machine every short round may end before the child's first save:
      // the last one waits until the file has moved on.
      const std::string first = ReadFile(StateFile());
      // Waits at least 10 seconds in the worst case, then goes on anyway, and the last check of
      // the test decides.
      for (int i = 0; i < 10000 && ReadFile(StateFile()) == first; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // SIGKILL cannot be caught, so the child gets no chance to finish its write or tidy up.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting ensures the child is gone before the file is read, and leaves no zombie behind. The
    // status then confirms that the signal ended it and not an exit of its own.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(fs::exists(StateFile())) << "round " << round;
    // Loading comes before the check for temporaries because it is the load that removes what the
    // killed save left behind.
    std::shared_ptr<LocalGameStateInfo> state = Reloaded();
    const int save = SaveOf(*state);
    ASSERT_GE(save, 1) << "round " << round << ": torn or lost";
    // Kept for the check after the loop, where 16 entries of 1 would mean that no child ever got a
    // save onto the disk.
    seen.push_back(save);
    EXPECT_FALSE(fs::exists(StateFile().string() + ".corrupt")) << "round " << round;
    EXPECT_TRUE(NoTemporaries(StateFile().parent_path())) << "round " << round;
  }
  EXPECT_TRUE(LogOf(LogLevel::Error).empty());
  // The children did save: the file moved on from the first state.
  EXPECT_NE(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
}

}  // namespace
