/*
 * Tests a key-value store of ints, floats and strings that works in memory and is kept in an
 * SQLite file. Setters and deletes change memory only; Save or SaveOnQuit writes them to the file.
 * Reload drops the memory and reads the file again, standing in for a restart, so most tests go
 * through set, Save, Reload and get. The rest damage the file, lock it from a second connection,
 * or write from many threads, and check that saved or pending values are not lost without notice.
 */
#include "engine/storage/PlayerPrefs.h"

#include <sqlite3.h>

#include <climits>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/core/Format.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::PlayerPrefs;
namespace fs = std::filesystem;

class PlayerPrefsTest : public ArboTest::TestEngine {
 protected:
  // The store is reached through static calls and outlives the fixture, so it is closed here to
  // keep one test's values out of the next.
  void TearDown() override {
    PlayerPrefs::Close();
    TestEngine::TearDown();
  }
  fs::path StorePath() const { return mDataDir / "prefs.sqlite"; }
  fs::path CorruptPath() const { return mDataDir / "prefs.sqlite.corrupt"; }

  // Holds the store's file locked from a second connection, as another process would.
  struct ForeignLock {
    // BEGIN EXCLUSIVE takes the file lock at once instead of at the first write. ok tells whether
    // it was granted; tests assert it, as otherwise they would run without a lock.
    explicit ForeignLock(const fs::path& path) {
      sqlite3_open(path.c_str(), &db);
      ok = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The rollback ends the transaction without changing the file. Tests put the lock in an inner
    // block so that it is released before they go on.
    ~ForeignLock() {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    bool ok = false;
  };
};

std::string Key(const std::string& prefix, int n) { return prefix + Engine::Format::Int(n); }

TEST_F(PlayerPrefsTest, EachTypeRoundTripsThroughTheFile) {
  // Each case binds its value into both functions, so the value written and the value expected
  // cannot drift apart.
  struct Case {
    std::string key;
    std::function<void(const std::string&)> set;
    std::function<void(const std::string&)> expect;
  };
  auto intCase = [](std::string key, int v) {
    // The default is chosen to differ from v, which is 2 when v is 1 and 1 otherwise. A missing
    // key therefore cannot pass as a stored value.
    return Case{key, [v](const std::string& k) { PlayerPrefs::SetInt(k, v); },
                [v](const std::string& k) { EXPECT_EQ(PlayerPrefs::GetInt(k, v == 1 ? 2 : 1), v) << k; }};
  };
  auto floatCase = [](std::string key, float v) {
    return Case{key, [v](const std::string& k) { PlayerPrefs::SetFloat(k, v); },
                [v](const std::string& k) { EXPECT_EQ(PlayerPrefs::GetFloat(k, -7.0f), v) << k; }};
  };
  auto stringCase = [](std::string key, std::string v) {
    return Case{key, [v](const std::string& k) { PlayerPrefs::SetString(k, v); },
                [v](const std::string& k) { EXPECT_EQ(PlayerPrefs::GetString(k, "default"), v) << k; }};
  };
  // The values cover the int limits, the smallest normal and the largest float, and strings with
  // special content. Texts with a zero byte are built with an explicit length, since a plain
  // literal would end at "a". The key containing SQL text must come back as ordinary data.
  const std::vector<Case> cases = {
      intCase("int.zero", 0),
      intCase("int.min", INT_MIN),
      intCase("int.max", INT_MAX),
      intCase("int.negative", -42),
      floatCase("float.tenth", 0.1f),
      floatCase("float.tiny", -1.17549435e-38f),
      floatCase("float.huge", 3.40282347e38f),
      floatCase("float.zero", 0.0f),
      stringCase("string.empty", ""),
      stringCase("string.plain", "hello"),
      stringCase("string.utf8", "gr\xC3\xBC\xC3\x9F dich \xE6\x97\xA5\xE6\x9C\xAC"),
      stringCase("string.nul", std::string("a\0b", 3)),
      stringCase("string.#$#", "0#$#Y#$#16"),
      intCase("x'); DROP TABLE prefs; --", 7),
      stringCase("", "empty key"),
      stringCase(std::string("k\0ey", 4), "key with nul"),
  };
  // All keys are set before the first is read, so two keys that fell together, such as "k" cut at
  // its zero byte and another, would have a chance to show.
  for (auto& c : cases) c.set(c.key);
  for (auto& c : cases) c.expect(c.key);  // in memory
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  for (auto& c : cases) {
    EXPECT_TRUE(PlayerPrefs::HasKey(c.key)) << c.key;
    c.expect(c.key);
  }
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

TEST_F(PlayerPrefsTest, MissingKeysAnswerTheDefault) {
  EXPECT_FALSE(PlayerPrefs::HasKey("absent"));
  EXPECT_EQ(PlayerPrefs::GetInt("absent"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 17), 17);
  EXPECT_EQ(PlayerPrefs::GetFloat("absent"), 0.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("absent", 2.5f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("absent"), "");
  EXPECT_EQ(PlayerPrefs::GetString("absent", "fallback"), "fallback");
  EXPECT_FALSE(PlayerPrefs::HasKey("absent"));  // reading does not create it
}

// A key holds one type: each setter replaces whatever was there, and each getter
// answers its default for a key of another type, before and after a restart.
TEST_F(PlayerPrefsTest, AKeyHasOneTypeAndOtherTypesReadAsDefault) {
  // The enumerators double as indices into setAs, so both must keep the same order.
  enum Type { Int, Float, String };
  const std::vector<std::function<void(const std::string&)>> setAs = {
      [](const std::string& k) { PlayerPrefs::SetInt(k, 5); },
      [](const std::string& k) { PlayerPrefs::SetFloat(k, 1.25f); },
      [](const std::string& k) { PlayerPrefs::SetString(k, "text"); },
  };
  // Exactly one getter may return the stored value. The other two must give their defaults, which
  // differ from every value that setAs stores.
  auto check = [](const std::string& k, int type) {
    EXPECT_EQ(PlayerPrefs::GetInt(k, -1), type == Int ? 5 : -1) << k;
    EXPECT_EQ(PlayerPrefs::GetFloat(k, -1.0f), type == Float ? 1.25f : -1.0f) << k;
    EXPECT_EQ(PlayerPrefs::GetString(k, "none"), type == String ? "text" : "none") << k;
    EXPECT_TRUE(PlayerPrefs::HasKey(k)) << k;
  };
  // Every ordered pair (first type, replacing type).
  for (int first = Int; first <= String; ++first)
    for (int second = Int; second <= String; ++second) {
      // Gives each pair its own key from k0 to k8: Float replaced by String is 1 * 3 + 2, so k5.
      std::string key = Key("k", first * 3 + second);
      setAs[first](key);
      setAs[second](key);
      check(key, second);
    }
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  // Checked again from the file: a row of the first type left beside the second would show up
  // here.
  for (int first = Int; first <= String; ++first)
    for (int second = Int; second <= String; ++second) check(Key("k", first * 3 + second), second);
}

TEST_F(PlayerPrefsTest, SaveIsTheCommitPoint) {
  PlayerPrefs::SetInt("level", 1);
  PlayerPrefs::SetString("name", "saved");
  PlayerPrefs::Save();

  PlayerPrefs::SetInt("level", 2);
  PlayerPrefs::SetString("unsaved", "x");
  PlayerPrefs::DeleteKey("name");
  // A change is visible to getters at once, even though it has not been saved.
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);

  PlayerPrefs::Reload();  // a restart without Save
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "saved");
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));

  // DeleteAll is no exception: without Save it is undone by the Reload.
  PlayerPrefs::DeleteAll();
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 1);
}

TEST_F(PlayerPrefsTest, DeletionsPersistAfterSave) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetInt("c", 3);
  PlayerPrefs::Save();

  PlayerPrefs::DeleteKey("b");
  // Deleting an unknown key is allowed and must not disturb the save that follows.
  PlayerPrefs::DeleteKey("never-there");
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_EQ(PlayerPrefs::GetInt("c"), 3);

  // Keys set after DeleteAll survive it; the others are gone.
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  // The file still holds "a" = 1 from the earlier save. After being cleared, set to 10 and deleted
  // again, neither value may come back, while "d" must be written.
  PlayerPrefs::SetInt("d", 4);
  PlayerPrefs::SetInt("a", 10);
  PlayerPrefs::DeleteKey("a");
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));
  EXPECT_EQ(PlayerPrefs::GetInt("d"), 4);
}

TEST_F(PlayerPrefsTest, SaveOnQuitWritesPendingChanges) {
  PlayerPrefs::SetFloat("volume", 0.75f);
  // Nothing has called Save, so the value can only reach the file through this call.
  PlayerPrefs::SaveOnQuit();
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
}

TEST_F(PlayerPrefsTest, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
  // Each damage applied to a file that held "kept" = 1.
  struct Damage {
    const char* name;
    std::function<void(const fs::path&)> apply;
  };
  // The damages range from a file that is no database to one whose start is intact and only a
  // later page is bad, which is noticed only when that page is read.
  const std::vector<Damage> damages = {
      {"not a database", [](const fs::path& p) { WriteFile(p, "this is not a settings store\n"); }},
      {"broken header",
       [](const fs::path& p) {
         // Opening for both input and output keeps the existing content, so only the first 16
         // bytes change, where SQLite keeps its identifying text.
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.write("garbage garbage!", 16);
       }},
      {"truncated", [](const fs::path& p) { fs::resize_file(p, 1000); }},
      {"table page wiped",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // Overwrites the last 4096 bytes, one page of the default size, and leaves the header
         // valid.
         f.seekp(static_cast<std::streamoff>(fs::file_size(p) - 4096));
         f.write(std::string(4096, '\xA5').data(), 4096);
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Each round starts without a moved file, so one found later was made in this round. DeleteAll
    // likewise removes the "after" key of the round before.
    fs::remove(CorruptPath());
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Save();
    // Closed before the damage so that the next getter has to open the file; values still in
    // memory would hide the problem.
    PlayerPrefs::Close();
    d.apply(StorePath());
    const std::string damaged = ReadFile(StorePath());
    ClearLog();

    // This first use opens the damaged file, moves it aside and starts empty, so the caller gets
    // the default and no failure.
    EXPECT_EQ(PlayerPrefs::GetInt("kept", -1), -1);
    EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
    EXPECT_TRUE(LogContains("moved to " + CorruptPath().string()));
    EXPECT_FALSE(LogOf(Engine::LogLevel::Error).empty());
    // The bytes must match those before the first use: the file is moved as it was, not repaired
    // or rewritten.
    EXPECT_EQ(ReadFile(CorruptPath()), damaged);

    // The fresh store works and persists.
    PlayerPrefs::SetString("after", "ok");
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetString("after"), "ok");
  }
}

TEST_F(PlayerPrefsTest, LockedFileIsLeftInPlaceAndChangesStayInMemory) {
  PlayerPrefs::SetInt("kept", 1);
  PlayerPrefs::Save();
  PlayerPrefs::Close();
  {
    ForeignLock lock(StorePath());
    ASSERT_TRUE(lock.ok);
    PlayerPrefs::SetInt("new", 2);  // first use reads the file: busy
    EXPECT_EQ(PlayerPrefs::GetInt("new"), 2);
    // The save cannot write either, but the value set above remains readable in memory.
    PlayerPrefs::Save();
    EXPECT_TRUE(LogContains("is locked"));
  }
  // A locked file is not a damaged one. Moving it aside would take a good store away from the
  // other connection.
  EXPECT_FALSE(fs::exists(CorruptPath()));
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
}

TEST_F(PlayerPrefsTest, FailedSaveKeepsChangesPendingForTheNextSave) {
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::Save();
  PlayerPrefs::SetInt("a", 2);
  PlayerPrefs::SetInt("b", 3);
  {
    ForeignLock lock(StorePath());
    ASSERT_TRUE(lock.ok);
    // Both changes fail to reach the file here and must stay marked as unsaved.
    PlayerPrefs::Save();
    EXPECT_TRUE(LogContains("begin save failed"));
  }
  // No setter is called in between, so this save writes only what the failed one kept pending.
  PlayerPrefs::Save();
  PlayerPrefs::Reload();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 3);
}

TEST_F(PlayerPrefsTest, ConcurrentWritersAndSavesLoseNothing) {
  constexpr int kThreads = 8, kKeys = 200;
  std::vector<std::thread> threads;
  // The thread number is captured by value because the loop variable changes while earlier threads
  // are running.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kKeys; ++i) {
        // Each thread has its own keys, and the value encodes both numbers: thread 3 at i = 10
        // stores 10 * 8 + 3 = 83. A value stored under the wrong key is thus noticed.
        PlayerPrefs::SetInt(Key("t" + Engine::Format::Int(t) + ".", i), i * kThreads + t);
        PlayerPrefs::SetString("shared", Key("writer", t));
        // Saves after i = 49, 99, 149 and 199, so each thread saves four times while others may be
        // setting values.
        if (i % 50 == 49) PlayerPrefs::Save();
      }
    });
  for (auto& th : threads) th.join();
  PlayerPrefs::Save();
  // Reading from the file checks the saves as well as the memory; a lost key would answer -1.
  PlayerPrefs::Reload();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kKeys; ++i)
      ASSERT_EQ(PlayerPrefs::GetInt(Key("t" + Engine::Format::Int(t) + ".", i), -1), i * kThreads + t);
  // Which thread wrote last is not fixed, so only the common start of the value is checked.
  EXPECT_EQ(PlayerPrefs::GetString("shared").rfind("writer", 0), 0u);
  EXPECT_TRUE(LogOf(Engine::LogLevel::Error).empty());
}

}  // namespace
