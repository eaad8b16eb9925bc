/*
 * Keeps typed settings in a map in memory and writes the changed ones to an SQLite table on
 * request. Each public function locks the single Store's mutex and then works on it; the first
 * access loads the table. Changes are tracked as a set of dirty keys plus a cleared flag, and Save
 * turns both into one transaction. A file that cannot be read is moved away and a new one started,
 * while a locked one is left in place and the settings live in memory only.
 */
#include "engine/storage/PlayerPrefs.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <variant>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/PerRun.h"
#include "engine/storage/AppFolders.h"

namespace Engine {
namespace {

// The index of each alternative is the type code stored in the file.
using Value = std::variant<int, float, std::string>;

// The value column has no declared type, so SQLite keeps each value as the integer, real or text
// it was bound as. The primary key is what makes INSERT OR REPLACE overwrite a key's old row.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";

// Sidecar files SQLite may keep next to the store; they follow it when it is moved aside.
constexpr const char* kSidecars[] = {"-journal", "-wal", "-shm"};

// Owns one prepared statement; check Ok before using it. Finalizing null does nothing, so a failed
// prepare needs no special case.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { mOk = sqlite3_prepare_v2(db, sql, -1, &mStmt, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(mStmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return mOk; }
  sqlite3_stmt* Get() const { return mStmt; }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so text need not outlive the call.
  bool BindText(int index, const std::string& text) {
    return sqlite3_bind_text(mStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
  }
  // One execution of a statement that answers no rows.
  bool Run() {
    bool done = sqlite3_step(mStmt) == SQLITE_DONE;
    // Reset readies the statement for the next key, and clearing the bindings keeps this key's
    // values from carrying over.
    sqlite3_reset(mStmt);
    sqlite3_clear_bindings(mStmt);
    return done;
  }

 private:
  sqlite3_stmt* mStmt = nullptr;
  bool mOk = false;
};

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

// Callers hold mutex around each public method; the methods never lock it themselves, because they
// call one another and a std::mutex cannot be locked twice by one thread.
class Store {
 public:
  std::mutex mutex;

  // Everything below is guarded by mutex.
  void EnsureLoaded() {
    if (mLoaded) return;
    // Set before the attempt, so a failed load is not repeated at every access; only Close allows
    // another try.
    mLoaded = true;
    mPath = AppFolders::settingsStorePath();
    std::error_code ec;
    // The result is not looked at here, since a folder that could not be made shows up as a failed
    // open in Load.
    std::filesystem::create_directories(std::filesystem::path(mPath.Value()).parent_path(), ec);
    if (Load()) return;
    // A busy file belongs to someone else right now; it is not ours to move.
    if (IsBusy()) {
      Log::Error("PlayerPrefs: settings file " + mPath + " is locked; changes are kept in memory only");
      CloseDb();
      return;
    }
    // The connection is closed before the file is renamed, so nothing still holds the old file
    // under its new name.
    CloseDb();
    mValues.clear();
    if (!MoveAside()) return;
    // With the old file out of the way, this second Load creates an empty store.
    if (!Load()) {
      Log::Error("PlayerPrefs: cannot create settings file " + mPath + "; changes are kept in memory only");
      CloseDb();
    }
  }

  // The pointer leads into the map and holds only until the key is erased or the map replaced, so
  // use it while the mutex is still held.
  const Value* Find(const std::string& key) {
    EnsureLoaded();
    auto it = mValues.find(key);
    return it == mValues.end() ? nullptr : &it->second;
  }

  void Set(const std::string& key, Value value) {
    EnsureLoaded();
    mValues[key] = std::move(value);
    mDirty.insert(key);
  }

  void Delete(const std::string& key) {
    EnsureLoaded();
    // A key that was not there leaves nothing to save. A key set and deleted between two saves
    // still becomes dirty, and its DELETE then matches no row, which is no error.
    if (mValues.erase(key) > 0) mDirty.insert(key);
  }

  void DeleteAll() {
    EnsureLoaded();
    mValues.clear();
    // The earlier dirty keys can go, because the cleared flag empties the whole table at the next
    // save. Keys set after this become dirty again and are written after that deletion.
    mDirty.clear();
    mCleared = true;
  }

  void Save() {
    // With nothing changed this returns before looking at the database, so a save before the first
    // access does not open the file.
    if (!mCleared && mDirty.empty()) return;
    if (!mDb) {
      Log::Error("PlayerPrefs: no settings file is open; changes are kept in memory only");
      return;
    }
    // IMMEDIATE takes the write lock at the start, so a file held by another process fails here
    // and not halfway through the changes.
    if (!Exec("BEGIN IMMEDIATE", "begin save")) return;
    if (!WriteChanges()) {
      sqlite3_exec(mDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return;
    }
    if (!Exec("COMMIT", "commit save")) {
      // A failed commit can leave the transaction open, and the next BEGIN would then fail. The
      // rollback bypasses Exec so that it neither logs nor replaces the recorded error code.
      sqlite3_exec(mDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      return;
    }
    // Forgotten only after the commit; each earlier return keeps the changes for the next Save.
    mDirty.clear();
    mCleared = false;
  }

  void Close() {
    CloseDb();
    mValues.clear();
    mDirty.clear();
    mCleared = false;
    mLoaded = false;
  }

 private:
  bool Load() {
    sqlite3* opened = nullptr;
    int rc = sqlite3_open_v2(mPath.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands back a handle even when opening fails. It is taken over before rc is
    // tested so that it gets closed and Fail can read its message.
    mDb.reset(opened);
    if (rc != SQLITE_OK) return Fail("open");
    sqlite3_extended_result_codes(mDb.get(), 1);
    sqlite3_busy_timeout(mDb.get(), 500);  // another process holding the file; we do not wait long on the main thread
    // A rollback journal keeps the store in one file between saves; FULL syncs
    // the journal and the file at each commit, so a finished Save survives a
    // power cut, and saves are rare enough that the cost does not matter.
    if (!Exec("PRAGMA journal_mode=DELETE", "set journal mode") ||
        !Exec("PRAGMA synchronous=FULL", "set synchronous mode") || !Check() || !Exec(kSchema, "create table"))
      return false;
    Statement select(mDb.get(), "SELECT key, type, value FROM prefs");
    if (!select.Ok()) return Fail("read");
    // Rows are gathered in a local map, so a read that breaks off midway leaves mValues as it was.
    std::map<std::string, Value, std::less<>> values;
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
      sqlite3_stmt* s = select.Get();
      auto text = [s](int column) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        // The length is asked for after the text, as it then counts the bytes of the converted
        // text. NULL becomes an empty string.
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
      };
      std::string key = text(0);
      // The stored type picks the alternative: a row (volume, 1, 0.5) becomes the float 0.5. A row
      // of unknown type is skipped but stays in the file until its key is set again or everything
      // is deleted, since Save touches only changed keys.
      switch (sqlite3_column_int(s, 1)) {
        case 0: values[key] = Value(std::in_place_index<0>, sqlite3_column_int(s, 2)); break;
        case 1: values[key] = Value(std::in_place_index<1>, static_cast<float>(sqlite3_column_double(s, 2))); break;
        case 2: values[key] = Value(std::in_place_index<2>, text(2)); break;
        default:
          Log::Error("PlayerPrefs: key " + key + " has an unknown type " + Format::Int(sqlite3_column_int(s, 1)) +
                     " in " + mPath + "; ignored");
      }
    }
    // The loop also ends on an error; only SQLITE_DONE means that the whole table was read.
    if (rc != SQLITE_DONE) return Fail("read");
    mValues = std::move(values);
    return true;
  }

  // Damage that a plain read of the table could miss.
  bool Check() {
    std::string result;
    // quick_check answers a single row "ok" or one row per problem; the first row is enough to
    // decide and to log.
    auto first = [](void* out, int, char** row, char**) {
      auto& r = *static_cast<std::string*>(out);
      if (r.empty() && row[0]) r = row[0];
      return 0;
    };
    if (sqlite3_exec(mDb.get(), "PRAGMA quick_check", first, &result, nullptr) != SQLITE_OK) return Fail("check");
    if (result == "ok") return true;
    Log::Error("PlayerPrefs: settings file " + mPath + " is damaged: " + result);
    return false;
  }

  bool WriteChanges() {
    // The table is emptied before the dirty keys are written, or keys set after DeleteAll would be
    // lost.
    if (mCleared && !Exec("DELETE FROM prefs", "delete all")) return false;
    Statement upsert(mDb.get(), "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
    Statement remove(mDb.get(), "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.Ok() || !remove.Ok()) return Fail("prepare save");
    for (const std::string& key : mDirty) {
      auto it = mValues.find(key);
      bool ok;
      // A dirty key that is no longer in the map was deleted.
      if (it == mValues.end()) {
        ok = remove.BindText(1, key) && remove.Run();
      } else {
        const Value& v = it->second;
        sqlite3_stmt* s = upsert.Get();
        // The variant's index is the type code, so reordering the alternatives of Value would
        // misread existing files. A float 0.5 is stored as type 1 with the real 0.5; widening to
        // double is exact, so it comes back unchanged.
        bool bound = upsert.BindText(1, key) && sqlite3_bind_int(s, 2, static_cast<int>(v.index())) == SQLITE_OK;
        bound = bound && std::visit(
                             [&](const auto& x) {
                               using T = std::decay_t<decltype(x)>;
                               if constexpr (std::is_same_v<T, int>) return sqlite3_bind_int(s, 3, x) == SQLITE_OK;
                               else if constexpr (std::is_same_v<T, float>)
                                 return sqlite3_bind_double(s, 3, x) == SQLITE_OK;
                               else return upsert.BindText(3, x);
                             },
                             v);
        ok = bound && upsert.Run();
      }
      if (!ok) return Fail("save key " + key);
    }
    return true;
  }

  bool MoveAside() {
    std::error_code ec;
    if (!std::filesystem::exists(mPath.Value(), ec)) return true;
    const std::string target = mPath + ".corrupt";
    // The rename replaces the .corrupt file of an earlier time, so only the latest one is kept.
    std::filesystem::rename(mPath.Value(), target, ec);
    if (ec) {
      Log::Error("PlayerPrefs: cannot move unreadable settings file " + mPath + " aside: " + ec.message() +
                 "; changes are kept in memory only");
      return false;
    }
    // A journal left behind could be applied to the new store of the same name. The suffix stays
    // last: prefs.sqlite-wal becomes prefs.sqlite.corrupt-wal.
    for (const char* suffix : kSidecars) {
      std::error_code ignored;
      if (std::filesystem::exists(mPath + suffix, ignored))
        std::filesystem::rename(mPath + suffix, target + suffix, ignored);
    }
    Log::Error("PlayerPrefs: settings file " + mPath + " was unreadable; moved to " + target +
               ", starting with no settings");
    return true;
  }

  bool Exec(const char* sql, const std::string& what) {
    if (sqlite3_exec(mDb.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    return Fail(what);
  }

  // Records the code for IsBusy and returns false so that callers can pass it on. SQLite describes
  // its latest call on the connection, so other calls must not come between the failure and this
  // one.
  bool Fail(const std::string& what) {
    mLastCode = mDb ? sqlite3_extended_errcode(mDb.get()) : SQLITE_CANTOPEN;
    std::string detail = mDb ? sqlite3_errmsg(mDb.get()) : "out of memory";
    Log::Error("PlayerPrefs: " + what + " failed for " + mPath + ": " + detail);
    return false;
  }

  bool IsBusy() const {
    // Extended codes keep the primary one in the low byte: SQLITE_BUSY_RECOVERY, 261, gives 5,
    // which is SQLITE_BUSY.
    int primary = mLastCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }

  void CloseDb() { mDb.reset(); }

  // A run's settings: the next run opens the file again, as a restart would,
  // and what this one left unsaved is dropped.
  PerRun<bool> mLoaded{false};
  PerRun<Database> mDb;
  PerRun<std::string> mPath;
  PerRun<int> mLastCode{SQLITE_OK};
  PerRun<std::map<std::string, Value, std::less<>>> mValues;
  PerRun<std::set<std::string>> mDirty;  // keys set or deleted since the last save
  PerRun<bool> mCleared{false};          // DeleteAll since the last save
};

// Never destroyed: the runner saves through SaveOnQuit, not a static destructor.
Store& TheStore() {
  static Store* store = new Store();
  return *store;
}

template <size_t I, class T>
T Get(const std::string& key, const T& defaultValue) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  const Value* v = s.Find(key);
  // The value is copied out while the lock is held. A key of another type gives the default, with
  // no conversion between int and float.
  return v && v->index() == I ? std::get<I>(*v) : defaultValue;
}

template <size_t I, class T>
void Set(const std::string& key, const T& value) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The index names the alternative outright, so the type code does not depend on an implicit
  // conversion.
  s.Set(key, Value(std::in_place_index<I>, value));
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { Set<0>(key, value); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return Get<0>(key, defaultValue); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Set<1>(key, value); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return Get<1>(key, defaultValue); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Set<2>(key, value); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Get<2>(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.Find(key) != nullptr;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.Delete(key);
}

void PlayerPrefs::DeleteAll() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.DeleteAll();
}

void PlayerPrefs::Save() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.Save();
}

void PlayerPrefs::Reload() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Both steps run under one lock, so no other thread can set a value between the drop and the new
  // load.
  s.Close();
  s.EnsureLoaded();
}

void PlayerPrefs::Close() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.Close();
}

void PlayerPrefs::SaveOnQuit() {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.Save();
  // Closes whatever the outcome of Save, so changes that could not be written end here.
  s.Close();
}

}  // namespace Engine
