// Files, folders, shipped texts and property lists, file lists, dates, clicks,
// vectors in text and zero-terminated text copies.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <plist/plist.h>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/native/NativeBridge.h"
#include "engine/storage/AppFolders.h"
#include "framework/files/AppSandbox.h"
#include "framework/helpers/Extensions.h"
#include "framework/core/LocalClock.h"
#include "framework/helpers/QVUtils.h"

#include "engine/core/Runtime.h"
#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace {

using Engine::Format::Int;
using Engine::Log;

// The free-disk-space plug-in: answers the free space of external storage in MiB.
const std::string kDiskSpaceClass = "qv.utils.FreeDiskSpace";
const std::string kDiskSpaceMethod = "CheckAvailableSpace";
constexpr int64_t kExternalStorage = 1;

// The widest padding the number format took.
constexpr int kMaxDigits = 99;
// Nesting beyond this in a property list is refused rather than recursed into.
constexpr int kMaxPlistDepth = 256;
// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr long long kPlistEpoch = 978307200;

// The sign stands outside the width, so -5 with minDigits 3 gives "-005". A number longer than the
// width is not cut: 1234 with minDigits 2 stays "1234". Callers pass values widened from int, so
// the negation fits in long long.
std::string ZeroPadded(long long value, int minDigits) {
  std::string digits = Int(value < 0 ? -value : value);
  const int width = std::clamp(minDigits, 0, kMaxDigits);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// Looks for "://" at any place in the text and checks no scheme. ReadFileAllText takes the fetch
// route instead of the file route on this answer alone.
bool IsUrl(const std::string& path) { return path.find("://") != std::string::npos; }

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than its tail. An empty tail matches every text.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An errno of 0 would make an exception that reports success, so EIO stands in for it.
[[noreturn]] void ThrowReadError(int error, const std::string& fullPath) {
  throw std::system_error(error ? error : EIO, std::generic_category(), "cannot read the file at " + fullPath);
}

// The whole file; none when it is missing ("File not exist at: "). A file that
// is there and cannot be read throws: the caller decides what that means.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& fullPath) {
  // The error_code forms do not throw; a path whose status cannot be read makes exists answer
  // false and is reported as missing too.
  std::error_code ec;
  if (!fs::exists(fullPath, ec) || fs::is_directory(fullPath, ec)) {
    Log::Error("File not exist at: " + fullPath);
    return std::nullopt;
  }
  // The pointer closes the file on each way out, including the throws below. For a null file it
  // calls nothing.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fullPath.c_str(), "rb"), &std::fclose);
  if (!file) ThrowReadError(errno, fullPath);
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end of the file and on an error, so only this test keeps a broken
  // read from passing as a complete, shorter file.
  if (std::ferror(file.get())) ThrowReadError(errno, fullPath);
  return bytes;
}

// The engine's web request behind a URL read. Its outcome reaches the main
// thread through the runtime's queue, so a read that blocks the main thread
// drains that queue while it polls.
class EngineWebFetch : public QVUtils::WebFetch {
 public:
  // Both members are set up before this body runs, so the buffer exists when it is attached. It is
  // attached before sending so that the response has somewhere to go.
  explicit EngineWebFetch(const std::string& url) : mRequest(Engine::WebRequest::Get(url)) {
    mRequest->SetDownloadHandler(mBuffer);
    mRequest->SendWebRequest();
  }
  bool IsDone() const override {
    // Only the main thread may drain the queue; on another thread this is a plain poll. The drain
    // can finish the request, which is why isDone is asked again below. Other work waiting in the
    // queue may run inside a blocking read as well.
    if (!mRequest->isDone() && Engine::Runtime::Exists() && Engine::Runtime::Get().IsMainThread())
      Engine::Runtime::Get().DrainMainThreadQueue();
    return mRequest->isDone();
  }
  // A failed request gives no bytes, so callers cannot tell it from a successful one with an empty
  // body.
  std::vector<uint8_t> Bytes() const override {
    if (mRequest->result() != Engine::WebRequestResult::Success) return {};
    return mBuffer->data();
  }

 private:
  std::shared_ptr<Engine::WebRequest> mRequest;
  std::shared_ptr<Engine::DownloadHandlerBuffer> mBuffer = std::make_shared<Engine::DownloadHandlerBuffer>();
};

// Gives null, after logging, when no fetch can be started; callers must test for it. The test hook
// comes first and needs no engine runtime, while EngineWebFetch is built only when a runtime
// exists.
std::shared_ptr<QVUtils::WebFetch> StartFetch(const std::string& url) {
  if (!QVUtils::WebFetchForTests && !Engine::Runtime::Exists()) {
    Log::Error("No web fetch could be started without an engine runtime: " + url);
    return nullptr;
  }
  std::shared_ptr<QVUtils::WebFetch> fetch =
      QVUtils::WebFetchForTests ? QVUtils::WebFetchForTests(url) : std::make_shared<EngineWebFetch>(url);
  if (!fetch) Log::Error("No web fetch could be started to read: " + url);
  return fetch;
}

// The path should be relative: with an absolute one the filesystem's / operator drops the shipped
// folder and keeps just the path given.
std::string ShippedPath(const std::string& path) {
  return (fs::path(Engine::AppFolders::streamingAssetsPath()) / path).string();
}

// ---- property lists

std::string PlistDateText(int32_t sinceEpoch) {
  // kPlistEpoch is a long long, so the sum is made in 64 bits and a 32-bit offset cannot overflow
  // it. Offset 0 gives "2001-01-01T00:00:00Z", 86400 gives "2001-01-02T00:00:00Z", and negative
  // offsets reach back before 2001.
  std::time_t t = static_cast<std::time_t>(kPlistEpoch + sinceEpoch);
  std::tm f{};
  // gmtime_r fills the caller's own struct, so threads share no static buffer, and it reads the
  // time as UTC, which the closing "Z" promises.
  gmtime_r(&t, &f);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return ZeroPadded(f.tm_year + 1900, 4) + "-" + ZeroPadded(f.tm_mon + 1, 2) + "-" + ZeroPadded(f.tm_mday, 2) + "T" +
         ZeroPadded(f.tm_hour, 2) + ":" + ZeroPadded(f.tm_min, 2) + ":" + ZeroPadded(f.tm_sec, 2) + "Z";
}

// Copies a node and everything below it into JSON, calling itself for the items of arrays and
// dictionaries. No value means one thing here: the nesting went too deep. The root has depth 0, so
// depths 0 to 256 are converted.
std::optional<nlohmann::json> FromPlist(plist_t node, int depth) {
  if (depth > kMaxPlistDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t v = 0;
      plist_get_bool_val(node, &v);
      return nlohmann::json(v != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
      uint64_t v = 0;
      // Both kinds share this case but each has its own getter, so the type is asked once more.
      if (plist_get_node_type(node) == PLIST_UID) plist_get_uid_val(node, &v);
      else plist_get_uint_val(node, &v);
      // Negative integers are kept in two's complement.
      return nlohmann::json(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      return nlohmann::json(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      // The text is taken by its length, so zero bytes inside it survive. It is copied because the
      // pointer belongs to the node, which goes away with the tree.
      return nlohmann::json(text ? std::string(text, length) : std::string());
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The microseconds are dropped; the text has whole seconds.
      return nlohmann::json(PlistDateText(sec));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* data = plist_get_data_ptr(node, &length);
      const auto* bytes = reinterpret_cast<const uint8_t*>(data);
      // A null data pointer gives an empty range of two null pointers, and so an empty binary
      // value instead of pointer arithmetic on null.
      return nlohmann::json::binary(std::vector<uint8_t>(bytes, bytes ? bytes + length : bytes));
    }
    case PLIST_ARRAY: {
      nlohmann::json out = nlohmann::json::array();
      for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i) {
        auto item = FromPlist(plist_array_get_item(node, i), depth + 1);
        // One item nested too deeply gives up the whole tree; the items gathered so far are thrown
        // away, so no caller sees a partial list.
        if (!item) return std::nullopt;
        out.push_back(std::move(*item));
      }
      return out;
    }
    case PLIST_DICT: {
      nlohmann::json out = nlohmann::json::object();
      plist_dict_iter iter = nullptr;
      // The library allocates the iterator and this code must free it. Both ways out of the loop
      // are breaks that lead to the free below; a return from inside the loop would leak it.
      plist_dict_new_iter(node, &iter);
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        // A null value marks the end of the dictionary. Each key is a copy this code frees,
        // whereas the value stays owned by the dictionary and must not be freed.
        if (!value) {
          std::free(key);
          break;
        }
        auto item = FromPlist(value, depth + 1);
        // The key is copied into the object here, which must happen before it is freed on the next
        // line.
        if (item) out[key ? key : ""] = std::move(*item);
        std::free(key);
        // Moving the content out leaves item itself engaged, so this test still tells a failed
        // conversion from a good one.
        if (!item) {
          ok = false;
          break;
        }
      }
      std::free(iter);
      if (!ok) return std::nullopt;
      return out;
    }
    default:
      // Node types without a case of their own become JSON null and do not fail the list.
      return nlohmann::json();
  }
}

// The shipped property list's root; none when the file is missing (logged) or
// holds no root. A list that does not parse, or whose root is of the other
// kind, throws std::runtime_error.
std::optional<nlohmann::json> ReadShippedPlist(const std::string& path, plist_type wanted, const std::string& operation) {
  const std::string fullPath = ShippedPath(path);
  // A file that exists but cannot be read throws from here and passes straight through to the
  // caller.
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(fullPath);
  if (!bytes) return std::nullopt;
  std::span<const uint8_t> data(*bytes);
  // Skips a UTF-8 byte order mark. The size test keeps the three reads in range, and a file
  // holding nothing but the mark counts as empty below.
  if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) data = data.subspan(3);
  if (data.empty()) {
    Log::Warning(operation + ": the property list is empty: " + fullPath);
    return std::nullopt;
  }
  // This lambda always throws. The lines after each call rely on that: the narrowing cast on the
  // size test, and the use of root on the null test.
  auto fail = [&](const std::string& reason) { throw std::runtime_error(operation + ": " + reason + ": " + fullPath); };
  // The parser takes a 32-bit length, so a larger size would be cut by the cast and just part of
  // the data parsed.
  if (data.size() > UINT32_MAX) fail("the property list is too large");
  plist_t root = nullptr;
  plist_from_memory(reinterpret_cast<const char*>(data.data()), static_cast<uint32_t>(data.size()), &root);
  if (!root) fail("not a readable property list");
  // Frees the tree on return and on the throws below. FromPlist copies what it reads, so the JSON
  // outlives the tree.
  std::unique_ptr<void, void (*)(plist_t)> owned(root, &plist_free);
  if (plist_get_node_type(root) != wanted)
    fail(std::string("the property list's root is not ") + (wanted == PLIST_DICT ? "a dictionary" : "an array"));
  std::optional<nlohmann::json> value = FromPlist(root, 0);
  if (!value) fail("the property list is nested too deeply");
  return value;
}

// ---- vectors in text

// Characters [start, start + length) of text, as far as they exist.
std::string Piece(const std::string& text, long long start, long long length) {
  // The sums are signed on purpose: callers work out start and length from comma positions and may
  // arrive at negative numbers for short texts. Those give an empty piece, which Number turns into
  // 0.
  const long long size = static_cast<long long>(text.size());
  if (start < 0 || start >= size || length <= 0) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(length, size - start)));
}

// A text that does not parse, the empty one included, counts as 0 and raises no error.
float Number(const std::string& text) {
  double value = 0;
  return Engine::Format::TryParseDouble(text, value) ? static_cast<float>(value) : 0.0f;
}

// Turns npos into -1, so that positions can be compared with 0 and subtracted from each other
// without unsigned wrap-around.
long long At(size_t index) { return index == std::string::npos ? -1 : static_cast<long long>(index); }

// ---- zero-terminated copies

struct AnsiTable {
  // Guards both blocks and next. Ansi() does not take it, so each user of the table locks it
  // before touching either.
  std::mutex mutex;
  // The copies of one run, which its scripts hold handles to.
  Engine::PerRun<std::map<QVUtils::AnsiHandle, std::string>> blocks;
  QVUtils::AnsiHandle next = 1;  // never reused, not even by a later run, so a stale handle never reads a newer text
};

AnsiTable& Ansi() {
  // Made on first use; the language makes sure that threads arriving together build it once.
  static AnsiTable table;
  return table;
}

}  // namespace

std::shared_ptr<QVUtils::WebFetch> QVUtils::StartWebFetch(const std::string& url) { return StartFetch(url); }

// ---------------------------------------------------------------- folders and names

std::string QVUtils::GetWritableFolderPath(const std::string& folder) {
  // The data folder, a slash and the given name, with closing slashes removed: "saves/" and
  // "saves" give the same path, and an empty name gives the data folder itself. The path is
  // returned even when the sandbox refuses it or the folder cannot be made, so a returned path
  // does not prove that the folder exists.
  std::string path = Engine::AppFolders::persistentDataPath() + "/" + folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (AppSandbox::Allows("GetWritableFolderPath", path)) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) Log::Error("GetWritableFolderPath: could not create the folder " + path + ": " + ec.message());
  }
  return path;
}

// Caches have no place of their own here; the same name gives the same folder as
// GetWritableFolderPath.
std::string QVUtils::GetCachesFolderPath(const std::string& folder) { return GetWritableFolderPath(folder); }

std::string QVUtils::GetTemporaryFolderPath() {
  // No answer from the plug-in becomes an empty text and stays empty. Otherwise the path ends in a
  // slash, unlike that of GetWritableFolderPath, so a file name can be added directly.
  std::string path = CallAction_Retstr(ACTION_RETSTR_TEMPORARY_PATH, "").value_or("");
  if (!path.empty() && path.back() != '/') path += "/";
  return path;
}

// Joins the parts as they are, adding no separator: "img_", 7, ".png" and 3 digits give
// "img_007.png".
std::string QVUtils::CreateFileName(const std::string& path, int no, const std::string& suffix, int minDigits) {
  return path + ZeroPadded(no, minDigits) + suffix;
}

TGFramework::BetterList<std::string> QVUtils::CreateFileList(const std::string& path, int count,
                                                             const std::string& suffix, int startNo, int minDigits) {
  TGFramework::BetterList<std::string> list;
  // count is the last number, not how many names are made: startNo 3 with count 5 gives the names
  // for 3, 4 and 5, and a startNo above count gives an empty list. The long long counter lets the
  // loop end even when count is the largest int.
  for (long long n = startNo; n <= count; ++n) list.Add(CreateFileName(path, static_cast<int>(n), suffix, minDigits));
  return list;
}

// Blocks the calling thread. IsDone is asked before the time is checked, so a finished fetch
// succeeds even with 0 seconds. The steady clock keeps changes of the system time from stretching
// or cutting the wait.
bool QVUtils::WaitForWebFetch(const WebFetch& fetch, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (!fetch.IsDone()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
    std::this_thread::yield();
  }
  return true;
}

// ---------------------------------------------------------------- reading text

std::string QVUtils::ReadFileAllText(const std::string& fullPath) { return ReadFileAllText(fullPath, TextEncoding::UTF8); }

// Blocking read from a URL or a file. A fetch that cannot start, fails or times out and a file
// that is missing lead to an empty input or text, not an exception, but a file that is there and
// cannot be read throws.
std::string QVUtils::ReadFileAllText(const std::string& fullPath, TextEncoding encoding) {
  if (IsUrl(fullPath)) {
    std::shared_ptr<WebFetch> fetch = StartFetch(fullPath);
    if (!fetch) return {};
    if (!WaitForWebFetch(*fetch, UrlReadTimeoutSeconds)) return {};
    return TextDecoding::Decode(fetch->Bytes(), encoding);
  }
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(fullPath);
  // The two routes decode differently: this one goes through DecodeHonouringBom, while fetched
  // bytes above go through Decode with the encoding as given.
  return bytes ? TextDecoding::DecodeHonouringBom(*bytes, encoding) : std::string();
}

// The parameters are taken by value because a coroutine keeps them in its frame; a reference could
// dangle once the caller has moved on after the first suspension.
Engine::Routine QVUtils::ReadFileAllText(std::string fullPath, OnTextRead onFinished) {
  co_await ReadFileAllText(std::move(fullPath), TextEncoding::UTF8, std::move(onFinished));
}

// Unlike the blocking read, this one sets no time limit on a fetch. onFinished gets an empty text
// when a fetch cannot be started, but is not called at all for a local file that is missing.
Engine::Routine QVUtils::ReadFileAllText(std::string fullPath, TextEncoding encoding, OnTextRead onFinished) {
  std::string text;
  if (IsUrl(fullPath)) {
    std::shared_ptr<WebFetch> fetch = StartFetch(fullPath);
    if (fetch) {
      // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
      Engine::WaitUntil fetched([fetch] { return fetch->IsDone(); });
      co_await fetched;
      text = TextDecoding::Decode(fetch->Bytes(), encoding);
    }
  } else {
    // Checked before the wait so that a missing file ends the routine here, without the callback.
    // If the file vanishes during the frame that follows, the read logs it and the callback gets
    // an empty text.
    std::error_code ec;
    if (!fs::exists(fullPath, ec) || fs::is_directory(fullPath, ec)) {
      Log::Error("File not exist at: " + fullPath);
      co_return;
    }
    // Puts the blocking read off to the next frame, so the caller's current frame does not pay for
    // it.
    co_await Engine::NextFrame{};
    text = ReadFileAllText(fullPath, encoding);
  }
  // The callback is optional; an empty one just ends the routine.
  if (onFinished) onFinished(text);
}

std::string QVUtils::ReadStreamingAssetsFileAllText(const std::string& path) { return ReadFileAllText(ShippedPath(path)); }

Engine::Routine QVUtils::ReadStreamingAssetsFileAllText(std::string path, OnTextRead onFinished) {
  co_await ReadFileAllText(ShippedPath(path), TextEncoding::UTF8, std::move(onFinished));
}

std::optional<std::map<std::string, nlohmann::json>> QVUtils::ReadStreamingAssetsPlist(const std::string& path) {
  std::optional<nlohmann::json> root = ReadShippedPlist(path, PLIST_DICT, "ReadStreamingAssetsPlist");
  // No value means a missing or empty list. One that does not parse, or whose root is not a
  // dictionary, has already thrown.
  if (!root) return std::nullopt;
  std::map<std::string, nlohmann::json> out;
  // The keys of a JSON object are unique, so emplace drops none. The values are moved out because
  // root is about to be discarded.
  for (auto& [key, value] : root->items()) out.emplace(key, std::move(value));
  return out;
}

std::optional<std::vector<nlohmann::json>> QVUtils::ReadStreamingAssetsPlistArray(const std::string& path) {
  std::optional<nlohmann::json> root = ReadShippedPlist(path, PLIST_ARRAY, "ReadStreamingAssetsPlistArray");
  if (!root) return std::nullopt;
  // Moves the items over in their order, leaving emptied values in root, which is not used again.
  return std::vector<nlohmann::json>(std::make_move_iterator(root->begin()), std::make_move_iterator(root->end()));
}

// ---------------------------------------------------------------- folder walk, disk

namespace {

// Adds the files of one folder to out, then walks its subfolders in turn. A folder that is not
// there adds nothing. Exclusions compare the end of the whole folder path, so "/cache" matches a
// folder of exactly that name while "cache" matches "mycache" too. They apply to the starting
// folder as well.
void WalkFolder(const fs::path& folder, bool needMeta, const std::vector<std::string>& excludeDir,
                std::vector<std::string>& out) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  const std::string folderText = folder.string();
  for (const std::string& excluded : excludeDir)
    if (EndsWith(folderText, excluded)) return;

  // Subfolders are gathered and walked after the loop, so this folder's iterator is closed before
  // the recursion and deep trees do not pile up open directories.
  std::vector<fs::path> subfolders;
  // A failing step sets ec and ends the loop. The files found until then stay in out, and the
  // subfolders found are still walked.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so that one entry whose type cannot be read does not end the listing.
    std::error_code entryError;
    if (it->is_directory(entryError)) {
      // A linked folder is not walked: a link back up would never end.
      if (!it->is_symlink(entryError)) subfolders.push_back(it->path());
      continue;
    }
    std::string file = it->path().string();
    // With needMeta, a .meta file is kept unless it belongs to a folder: "a.png.meta" stays, while
    // "Art.meta" beside a folder "Art" is left out. Without it, each file ending in ".meta" is
    // left out.
    if (needMeta) {
      std::string stripped = file;
      // Each pass takes out the five characters of ".meta", so the text shrinks and the loop must
      // end.
      for (size_t at; (at = stripped.find(".meta")) != std::string::npos;) stripped.erase(at, 5);
      if (fs::is_directory(stripped, entryError)) continue;
    } else if (EndsWith(file, ".meta")) {
      continue;
    }
    out.push_back(std::move(file));
  }
  if (ec) Log::Warning("QueryAllFilePaths: could not list " + folderText + ": " + ec.message());
  for (const fs::path& sub : subfolders) WalkFolder(sub, needMeta, excludeDir, out);
}

}  // namespace

// The result is a reference to s_filePaths itself, which the next call clears and fills again. A
// caller that needs the list for longer must copy it.
std::vector<std::string>& QVUtils::QueryAllFilePaths(const std::string& rootDir, bool needMeta,
                                                     const std::vector<std::string>& excludeDir) {
  s_filePaths.clear();
  WalkFolder(fs::path(rootDir), needMeta, excludeDir, s_filePaths);
  return s_filePaths;
}

long long QVUtils::CheckAvailableSpace() {
  std::optional<std::string> answer = Engine::NativeBridge::CallStatic(kDiskSpaceClass, kDiskSpaceMethod, {kExternalStorage});
  // A result of 0 can mean a full disk or no usable answer; just the second leaves a warning in
  // the log.
  long long figure = 0;
  if (answer && Engine::Format::TryParseInt(*answer, figure)) return figure;
  Log::Warning("CheckAvailableSpace: the free-disk-space plug-in gave no figure" +
               (answer ? ": \"" + *answer + "\"" : std::string()));
  return 0;
}

// ---------------------------------------------------------------- dates, random, clicks

// Clock times span years 1678 to 2262, so the year always has the four digits of "yyyy".
std::string QVUtils::GetSystemYMDHMS() { return HollinMain::Extensions::GetTavroDateString(LocalClock::Now()); }

// Takes the first eight characters, so it relies on the longer text beginning with four digits of
// year, two of month and two of day, with nothing between them.
std::string QVUtils::GetSystemYMD() { return GetSystemYMDHMS().substr(0, 8); }

int QVUtils::RandomInt(int count) { return Engine::Random::Range(0, count); }

// Lets a click through when more than t seconds have passed since the last accepted one for the
// key. With t 0.5, a click at 10.0 passes, one at 10.25 is refused and one at 10.625 passes. A
// refused click does not restart the wait.
bool QVUtils::CanClick(const std::string& key, float t) {
  const float now = Engine::Time::realtimeSinceStartup();
  // Inserts just when the key is new, so one lookup both records a first click and finds the time
  // of an earlier one.
  auto [it, added] = s_canClickLastTimeMap.try_emplace(key, now);
  if (added) return true;
  if (t < now - it->second) {
    it->second = now;
    return true;
  }
  return false;
}

// Callers without a key share a single timer, so a click in one place holds back clicks in the
// others.
bool QVUtils::CanClick(float t) { return CanClick("_default_", t); }

// ---------------------------------------------------------------- vectors in text

Engine::Vector2 QVUtils::ParsePositionString(const std::string& str) {
  // Expects one bracket at each end and no blank after the comma. For "{12,34}" the comma is at 3
  // and the size is 7: two characters from 1 give "12" and 7 - 3 - 2 = 2 characters from 4 give
  // "34".
  const long long comma = At(str.find(','));
  // No comma, or one at the very start, gives the zero vector here, whereas the two parsers below
  // throw when commas are missing.
  if (comma <= 0) return {0, 0};
  const long long size = static_cast<long long>(str.size());
  return {Number(Piece(str, 1, comma - 1)), Number(Piece(str, comma + 1, size - comma - 2))};
}

Engine::Vector2 QVUtils::ParseVector2String(const std::string& str) {
  const long long comma = At(str.find(','));
  if (comma < 0) throw std::invalid_argument("ParseVector2String: no comma in \"" + str + "\"");
  const long long size = static_cast<long long>(str.size());
  // Steps over a blank after the comma, which must be there. For "(1.5, 2.5)" the comma is at 4
  // and the size is 10, so 10 - 4 - 3 = 3 characters from 6 give "2.5". Without the blank the
  // second number would lose its first character.
  return {Number(Piece(str, 1, comma - 1)), Number(Piece(str, comma + 2, size - comma - 3))};
}

Engine::Vector3 QVUtils::ParseVector3String(const std::string& str) {
  const long long first = At(str.find(','));
  // The second search starts just past the first comma and is skipped when there is none.
  const long long second = first < 0 ? -1 : At(str.find(',', static_cast<size_t>(first) + 1));
  if (second < 0) throw std::invalid_argument("ParseVector3String: fewer than two commas in \"" + str + "\"");
  const long long size = static_cast<long long>(str.size());
  // For "(1, 2, 3)" the commas are at 2 and 5 and the size is 9: one character each from 1, 4 and
  // 7. As in ParseVector2String, each comma must be followed by a blank.
  return {Number(Piece(str, 1, first - 1)), Number(Piece(str, first + 2, second - first - 2)),
          Number(Piece(str, second + 2, size - second - 3))};
}

// ---------------------------------------------------------------- zero-terminated copies

QVUtils::AnsiHandle QVUtils::CreateAnsi(const std::optional<std::string>& str) {
  // Handle 0 stands for no text. The counter starts at 1, so no stored text gets it; an empty text
  // is still a text and gets a handle of its own.
  if (!str) return 0;
  AnsiTable& table = Ansi();
  std::lock_guard lock(table.mutex);
  const AnsiHandle handle = table.next++;
  table.blocks.emplace(handle, *str);
  return handle;
}

void QVUtils::ReleaseAnsi(AnsiHandle handle) {
  if (handle == 0) return;
  AnsiTable& table = Ansi();
  size_t released = 0;
  {
    // The inner block ends the lock before the warning is logged, so logging does not hold up
    // other users of the table.
    std::lock_guard lock(table.mutex);
    released = table.blocks.erase(handle);
  }
  if (released == 0) Log::Warning("ReleaseAnsi: no text is held under handle " + Int(handle));
}

std::optional<std::string> QVUtils::AnsiToStr(AnsiHandle handle) {
  // Handle 0 is the expected answer for no text and returns quietly; an unknown handle is logged
  // as an error below.
  if (handle == 0) return std::nullopt;
  AnsiTable& table = Ansi();
  std::optional<std::string> text;
  {
    std::lock_guard lock(table.mutex);
    auto it = table.blocks.find(handle);
    // The copy ends at its first zero byte, as a zero-terminated text would.
    if (it != table.blocks.end()) text = std::string(it->second.c_str());
  }
  // An empty text still counts as found, because the optional is tested and not its length.
  if (!text) Log::Error("AnsiToStr: no text is held under handle " + Int(handle));
  return text;
}
