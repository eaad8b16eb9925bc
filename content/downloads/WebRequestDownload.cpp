/*
 * Downloads one file over HTTP into a partial file and continues that partial after a stop, a kill
 * or a failed transfer. ContentDownload owns the partial and a JSON record of its URL, validator
 * and length; WebRequestDownload sends the requests and feeds it the answers. Start opens the
 * partial and calls Download, whose handler passes events to OnResponse, OnPiece, OnBlock and
 * OnComplete; a run ends in OnFinish or OnFailed. They share one recursive mutex and a transfer
 * number, which rises with each new or dropped request so that late events are ignored.
 */
#include "content/downloads/WebRequestDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "content/paths/ContentPath.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/net/DownloadHandlerScript.h"
#include "engine/net/HttpDate.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/AtomicFile.h"

namespace {

namespace fs = std::filesystem;
using ContentDownload = WebRequestDownload::ContentDownload;
using State = ContentDownload::ContentStateEnum;
using Code = ErrorCodeEnum;
using Clock = std::chrono::steady_clock;

// ---- times as ticks: 100 ns since 0001-01-01 00:00:00 of the local time (the trailer's unit)

constexpr int64_t kTicksPerSecond = 10000000;
// 719162 days of 86400 seconds lie between 0001-01-01 and 1970-01-01, which makes 62135596800
// seconds, or this many ticks.
constexpr int64_t kUnixEpochTicks = 621355968000000000;  // 1970-01-01
constexpr int64_t kMaxTicks = 3155378975999999999;       // 9999-12-31 23:59:59.9999999

// Adds the local zone's offset at that moment, then turns seconds into ticks since year 1. At
// UTC+1 the time 0 becomes 3600 * 10000000 + 621355968000000000 = 621356004000000000.
int64_t LocalTicks(time_t utc) {
  std::tm local{};
  localtime_r(&utc, &local);
  return (static_cast<int64_t>(utc) + local.tm_gmtoff) * kTicksPerSecond + kUnixEpochTicks;
}

// Pads with zeros on the left and never cuts: 42 at width 5 gives 00042. The trailer needs a fixed
// width because ReadLastModified finds it by counting back from the end.
std::string Padded(long long value, size_t width) {
  std::string digits = Engine::Format::Int(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// A first request asks whether the file changed since the earliest date-time, 0001-01-01:
// servers answer with the whole file.
const std::string& EarliestDate() {
  // The division gives -62135596800 seconds, which is midnight of 0001-01-01 in UTC. The text is
  // built once and reused.
  static const std::string date = Engine::HttpDate::Format(static_cast<time_t>(-kUnixEpochTicks / kTicksPerSecond));
  return date;
}

// An absent header reads as an empty string, so callers need to test only for emptiness.
std::string Header(const Engine::WebHeaders& headers, const char* name) {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// What is kept of an answer. Its Last-Modified as local ticks is the current time when
// the header is absent or unreadable, as the system's HTTP client answers.
ContentDownload::Response ResponseOf(long code, const Engine::WebHeaders& headers) {
  ContentDownload::Response response;
  response.statusCode = code;
  response.etag = Header(headers, "etag");
  response.lastModifiedText = Header(headers, "last-modified");
  std::optional<time_t> utc = Engine::HttpDate::Parse(response.lastModifiedText);
  response.lastModified = LocalTicks(utc ? *utc : std::time(nullptr));
  return response;
}

// If-Range takes only a strong tag.
bool StrongETag(const std::string& tag) { return !tag.empty() && tag.front() == '"'; }

// value is written only on success, so a caller's default of -1 survives a text that cannot be
// read.
bool ParseLength(const std::string& text, int64_t& value) {
  long long parsed = 0;
  if (!Engine::Format::TryParseInt(text, parsed) || parsed < 0) return false;
  value = parsed;
  return true;
}

// "bytes <first>-<last>/<total>": first, and total (-1 when "*").
bool ParseContentRange(const std::string& text, int64_t& first, int64_t& total) {
  if (text.rfind("bytes ", 0) != 0) return false;
  size_t dash = text.find('-', 6), slash = text.find('/', 6);
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  int64_t a = 0, b = -1;
  if (!ParseLength(text.substr(6, dash - 6), a)) return false;
  const std::string rest = text.substr(slash + 1);
  if (rest != "*" && !ParseLength(rest, b)) return false;
  // For "bytes 1000-4999/5000" first becomes 1000 and total 5000; the last position is not parsed.
  // The outputs are set only here, so a refused text leaves both as they were.
  first = a;
  total = b;
  return true;
}

// "bytes */<total>" of a 416.
bool UnsatisfiedTotal(const std::string& text, int64_t& total) {
  return text.rfind("bytes */", 0) == 0 && ParseLength(text.substr(8), total);
}

std::string StatusText(long status) { return status > 0 ? " (HTTP " + Engine::Format::Int(status) + ")" : ""; }

// Reads errno, so it must be called before another system call can overwrite it.
std::string SystemError() { return std::strerror(errno); }

// pwrite may take fewer bytes than asked: if 600 of 1000 are taken, the loop writes the other 400
// at offset + 600. An interrupted call is repeated. A result of 0 counts as failure, since looping
// on it might never end.
bool WriteAll(int fd, const uint8_t* data, size_t size, int64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- ContentDownload

ContentDownload::ContentDownload(std::string fileName, std::string fromUrl, bool isNew)
    : fileFullName(std::move(fileName)), url(std::move(fromUrl)) {
  // The second argument allows one more try with a new file. If that fails too, fs stays negative,
  // which Start checks.
  OpenFile(isNew, true);
}

ContentDownload::~ContentDownload() {
  // Only the descriptor is released here. Without an earlier Close or Discard the partial gets no
  // trailer and its record stays as last written.
  if (fs >= 0) ::close(fs);
}

// Decides how many bytes of an earlier partial can be continued and leaves that number in
// lastTimeCompletedLength and mPosition. The record must be readable, name the same URL, hold a
// validator and claim no more bytes than the file has; otherwise the file is emptied.
void ContentDownload::OpenFile(bool isNew, bool failedRetry) {
  const std::string temp = tempFileFullName();
  // In these methods fs alone is the file descriptor, while fs:: means std::filesystem, because
  // the lookup of a name before :: ignores variables.
  std::error_code ec;
  fs::path parent = fs::path(fileFullName).parent_path();
  std::string failure;
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) failure = ec.message();
  lastTimeCompletedLength = 0;
  lastModified = 0;
  mEtag.clear();
  mLastModifiedText.clear();
  mDisk = Disk::None;
  if (failure.empty() && (isNew || !fs::exists(temp, ec))) {
    Engine::Log::Info("WebRequestDownload - OpenFile - create new file\n" + temp);
    fs = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fs < 0) failure = SystemError();
    // A record left by an earlier partial must not describe the new, empty file.
    RemoveRecord();
  } else if (failure.empty()) {
    Engine::Log::Info("WebRequestDownload - OpenFile - read old file\n" + temp);
    fs = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fs < 0 || ::fstat(fs, &st) != 0 || !S_ISREG(st.st_mode)) {
      failure = fs < 0 ? SystemError() : "not a file";
    } else {
      const auto size = static_cast<int64_t>(st.st_size);
      Record record;
      std::string why;
      int64_t kept = 0;
      if (!ReadRecord(record)) {
        why = "it has no readable record";
      } else if (record.url != url) {
        why = "it holds " + record.url;
      } else {
        // Loaded before the tests below because Validator() reads these two fields. StartOver
        // clears them again if the bytes are refused.
        mEtag = record.etag;
        mLastModifiedText = record.lastModified;
        if (Validator().empty()) {
          why = "the server named no validator for it";
        } else if (size < record.length) {
          why = "it is shorter than its record";
        } else if (record.trailer < 0) {
          kept = size;  // stopped by a kill while running: every byte is body
        } else {
          // Only the recorded length is body; the trailer follows it. With 1000 recorded, a
          // complete stop leaves 1032 bytes and a kill within the trailer perhaps 1010, and both
          // keep 1000.
          kept = record.length;
          int64_t ticks = 0;
          // Holds the full size for a moment, because ReadLastModified reads the digits that end
          // at lastTimeCompletedLength. It is replaced below.
          lastTimeCompletedLength = size;
          if (size == record.length + FILE_LAST_MODIFIED_SIZE && ReadLastModified(ticks) && ticks == record.trailer)
            lastModified = ticks;
          else  // a kill while the trailer was written: only the recorded body counts
            Engine::Log::Info("WebRequestDownload - OpenFile - the trailer does not match the record; keeping " +
                              Engine::Format::Int(kept) + " bytes of " + temp);
        }
      }
      // kept is 0 for a refused file and for one without body bytes. Both start over, but only a
      // refusal has a reason to log.
      if (kept > 0) {
        lastTimeCompletedLength = kept;
        mDisk = record.trailer < 0 ? Disk::Running : Disk::Stopped;
      } else {
        if (!why.empty()) Engine::Log::Info("WebRequestDownload - OpenFile - starts over, " + why + ": " + temp);
        if (!StartOver(failure)) failure = failure.empty() ? "cannot empty the file" : failure;
      }
    }
  }
  // New bytes go right behind the kept body. An old trailer stays in the file until an answer is
  // accepted, so a run that fails earlier can leave the partial as it is.
  mPosition = lastTimeCompletedLength;
  // Opening does not count as a change, even if StartOver has just truncated the file.
  mTouched = false;
  if (failure.empty()) return;
  Engine::Log::Error("WebRequestDownload - OpenFile:" + failure + "\n" + temp);
  if (fs >= 0) ::close(fs);
  fs = -1;
  fs::remove(temp, ec);
  RemoveRecord();
  // The unusable partial and its record are deleted by now, so the second try begins with a new
  // file; false keeps it from trying a third time.
  if (failedRetry) OpenFile(true, false);
}

bool ContentDownload::ReadLastModified(int64_t& ticks) {
  // The file must be longer than a trailer, so that at least one body byte comes before it. This
  // exit leaves ticks unset.
  if (fs < 0 || lastTimeCompletedLength <= FILE_LAST_MODIFIED_SIZE) return false;
  char text[FILE_LAST_MODIFIED_SIZE];
  ssize_t n = ::pread(fs, text, sizeof text, static_cast<off_t>(lastTimeCompletedLength - FILE_LAST_MODIFIED_SIZE));
  // 32 decimal digits of a tick count; anything else is a trailer cut off mid-write.
  bool digits = n == FILE_LAST_MODIFIED_SIZE;
  for (ssize_t i = 0; digits && i < n; ++i) digits = text[i] >= '0' && text[i] <= '9';
  long long value = -1;
  if (digits) {
    std::string s(text, sizeof text);
    // Drops the padding but keeps one digit: for 32 zeros the search returns npos, and the limit
    // of size - 1 = 31 leaves a single 0.
    s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
    // kMaxTicks has 19 digits, so a longer number is out of range before it is parsed.
    digits = s.size() <= 19 && Engine::Format::TryParseInt(s, value) && value >= 0 && value <= kMaxTicks;
  }
  if (!digits) {
    Engine::Log::Info("WebRequestDownload - ReadLastModified: no tick count at the end of " + tempFileFullName());
    ticks = LocalTicks(std::time(nullptr));
    return false;
  }
  ticks = value;
  return true;
}

bool ContentDownload::WriteLastModified(int64_t ticks) {
  if (fs < 0) return false;
  std::string digits = Padded(ticks, FILE_LAST_MODIFIED_SIZE);
  // Writes at mPosition without advancing it, so the trailer does not count as body.
  if (!WriteAll(fs, reinterpret_cast<const uint8_t*>(digits.data()), digits.size(), mPosition)) return false;
  // Nothing of an earlier trailer may follow the new one.
  return ::ftruncate(fs, static_cast<off_t>(mPosition + FILE_LAST_MODIFIED_SIZE)) == 0;
}

// The caller must set state first, because CloseFile goes by it: Completed moves the partial to
// its final name, while another state keeps or deletes it.
bool ContentDownload::Close() {
  bool closed = CloseFile(TrailerTicks());
  _hasWebResponse = false;
  return closed;
}

bool ContentDownload::CloseFile(int64_t ticks) {
  const std::string temp = tempFileFullName();
  std::error_code ec;
  if (state == State::Completed) {
    if (fs >= 0) ::close(fs);
    fs = -1;
    // Without a partial there is nothing to move, and the caller sees this as a failed move.
    if (!fs::exists(temp, ec)) return false;
    // One rename: a reader sees the old file or the new one, never none.
    fs::rename(temp, fileFullName, ec);
    if (ec) Engine::Log::Error("WebRequestDownload - cannot move " + temp + " to " + fileFullName + ": " + ec.message());
    // The record goes even when the rename failed, so a partial left behind starts over at its
    // next open. RemoveRecord uses its own error code, and ec still holds the rename's result.
    RemoveRecord();
    return !ec;
  }
  // Bytes a later attempt can continue stay, with the trailer and the record; a file
  // untouched since it was opened from a stopped transfer already has both.
  const bool keep = fs >= 0 && mPosition > 0 && !Validator().empty();
  if (keep && (mTouched || mDisk != Disk::Stopped)) {
    // The record first: a kill while the trailer is written leaves a trailer that is
    // not trusted, never one read as body.
    if (!WriteRecord(ticks) || !WriteLastModified(ticks))
      Engine::Log::Error("WebRequestDownload - cannot write the trailer of " + temp);
  }
  if (fs >= 0) ::close(fs);
  fs = -1;
  // Without body bytes or a validator no later attempt could continue, so both the partial and the
  // record go.
  if (!keep) {
    fs::remove(temp, ec);
    RemoveRecord();
  }
  return true;
}

// Must run after StartOver or Truncate: StartOver would clear the validator stored here, and
// Checkpoint measures its distance from the final mPosition.
void ContentDownload::Attach(const Response& response) {
  _webResponse = response;
  _hasWebResponse = true;
  // A partial answer may leave out what the kept bytes' validator already says.
  if (!response.etag.empty()) mEtag = response.etag;
  if (!response.lastModifiedText.empty()) mLastModifiedText = response.lastModifiedText;
  mCheckpointFrom = mPosition;
  mCheckpointAt = Clock::now();
}

bool ContentDownload::Truncate(int64_t length, std::string& error) {
  struct stat st {};
  // Emptying a file that is empty already is skipped: the file system takes any
  // truncation to 0 as a rewrite and writes the whole new body back when it is closed.
  const bool already = fs >= 0 && ::fstat(fs, &st) == 0 && st.st_size == length;
  if (!already && (fs < 0 || ::ftruncate(fs, static_cast<off_t>(length)) != 0)) {
    error = fs < 0 ? "no partial file" : SystemError();
    return false;
  }
  mPosition = length;
  // Set even if the length was right already, so that CloseFile writes a fresh record and trailer
  // for what is kept.
  mTouched = true;
  return true;
}

bool ContentDownload::Write(const uint8_t* data, size_t size, std::string& error) {
  if (fs < 0) {
    error = "no partial file";
    return false;
  }
  if (!WriteAll(fs, data, size, mPosition)) {
    error = SystemError();
    return false;
  }
  // Advances only after the whole piece was written. If a write fails halfway, a trailer goes to
  // the old position and the truncation behind it removes the rest.
  mPosition += static_cast<int64_t>(size);
  mTouched = true;
  return true;
}

// A weak tag such as W/"abc" is passed over for the Last-Modified text. An empty result means the
// bytes cannot be tied to one version of the file, and they are then not continued.
std::string ContentDownload::Validator() const { return StrongETag(mEtag) ? mEtag : mLastModifiedText; }

// Entity tags decide when both sides have one; only otherwise are the dates compared. With nothing
// to compare there is no contradiction.
bool ContentDownload::Contradicts(const Response& response) const {
  if (!mEtag.empty() && !response.etag.empty()) return mEtag != response.etag;
  if (!mLastModifiedText.empty() && !response.lastModifiedText.empty())
    return mLastModifiedText != response.lastModifiedText;
  return false;
}

bool ContentDownload::StartOver(std::string& error) {
  // The record goes first: it must never vouch for bytes of another file.
  RemoveRecord();
  if (!Truncate(0, error)) return false;
  lastTimeCompletedLength = 0;
  lastModified = 0;
  mEtag.clear();
  mLastModifiedText.clear();
  return true;
}

// Called after each piece, but returns at once when a record with trailer -1 is on disk, because
// that record stays true while the file grows. Until then it waits for either the byte or the time
// limit, so a short download can end without this write.
void ContentDownload::Checkpoint() {
  if (mDisk == Disk::Running || fs < 0 || Validator().empty()) return;
  if (mPosition - mCheckpointFrom < CHECKPOINT_BYTES &&
      Clock::now() - mCheckpointAt < std::chrono::milliseconds(CHECKPOINT_MILLISECONDS))
    return;
  // From here on the file holds only body: a kill keeps all of it.
  if (!WriteRecord(-1)) {
    // After a failed write both limits count from now, so the next try waits a full interval
    // instead of coming with the next piece.
    mCheckpointFrom = mPosition;
    mCheckpointAt = Clock::now();
  }
}

// For bytes that are of no further use: unlike CloseFile it deletes the partial and the record
// whatever the state, and writes no trailer.
void ContentDownload::Discard() {
  if (fs >= 0) ::close(fs);
  fs = -1;
  _hasWebResponse = false;
  std::error_code ec;
  fs::remove(tempFileFullName(), ec);
  RemoveRecord();
}

bool ContentDownload::ReadRecord(Record& record) const {
  std::ifstream in(recordFileName(), std::ios::binary);
  if (!in) return false;
  // The null callback and the false make a parse error yield a discarded value instead of an
  // exception, and is_object then refuses it.
  const nlohmann::json json =
      nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), nullptr,
                            false);
  if (!json.is_object()) return false;
  auto text = [&json](const char* key, std::string& out) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto number = [&json](const char* key, int64_t& out) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
  };
  // All five fields must be present with the right type. A trailer of -1 marks a record written
  // while the transfer was running; other values are the ticks the trailer should show.
  return text("url", record.url) && text("etag", record.etag) && text("lastModified", record.lastModified) &&
         number("length", record.length) && number("trailer", record.trailer) && record.length >= 0 &&
         record.trailer >= -1 && record.trailer <= kMaxTicks;
}

bool ContentDownload::WriteRecord(int64_t trailer) {
  const nlohmann::json json = {{"url", url},           {"etag", mEtag},       {"lastModified", mLastModifiedText},
                               {"length", mPosition}, {"trailer", trailer}};
  std::string error;
  if (!Engine::AtomicFile::Write(recordFileName(), json.dump(), error)) {
    Engine::Log::Error("WebRequestDownload - cannot write " + recordFileName() + ": " + error);
    return false;
  }
  // mDisk describes what is on disk, so it changes only once the record has been written.
  mDisk = trailer < 0 ? Disk::Running : Disk::Stopped;
  return true;
}

void ContentDownload::RemoveRecord() {
  std::error_code ec;
  // A missing record is no error here, so ec is not looked at.
  fs::remove(recordFileName(), ec);
  mDisk = Disk::None;
}

// Prefers the date kept with the bytes, then the one of the last answer, then the current time.
// Close asks once and CloseFile uses that value for record and trailer alike, since OpenFile
// compares the two.
int64_t ContentDownload::TrailerTicks() const {
  if (std::optional<time_t> utc = Engine::HttpDate::Parse(mLastModifiedText)) return LocalTicks(*utc);
  if (_webResponse.statusCode != 0) return _webResponse.lastModified;
  return LocalTicks(std::time(nullptr));
}

// ---------------------------------------------------------------- WebRequestDownload

WebRequestDownload::WebRequestDownload(std::string url) : lock_obj_(std::make_shared<LockObject>()), url(std::move(url)) {
  // The request handlers hold lock_obj_ weakly and reach this object only through owner.
  lock_obj_->owner = this;
}

WebRequestDownload::~WebRequestDownload() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // From here on late events find no owner and stop. The parts are released by hand rather than
  // through OnFailed, so no callback runs during destruction, and the Failed state still lets
  // Close keep bytes that can be continued.
  lock_obj_->owner = nullptr;
  ++lock_obj_->transfer;
  if (contentFile) {
    contentFile->state = State::Failed;
    contentFile->Close();
    contentFile.reset();
  }
  if (httpWebRequest) httpWebRequest->Abort();
  httpWebRequest.reset();
}

// The names have a mutex of their own, so reading one does not wait for a file write or a callback
// that holds the transfer lock.
std::string WebRequestDownload::localName() const {
  std::lock_guard<std::mutex> lock(mNameMutex);
  return mLocalName;
}

void WebRequestDownload::SetLocalName(const std::string& value) {
  std::lock_guard<std::mutex> lock(mNameMutex);
  mLocalName = value;
}

std::string WebRequestDownload::rootPath() const {
  std::lock_guard<std::mutex> lock(mNameMutex);
  return mRootPath;
}

void WebRequestDownload::SetRootPath(const std::string& value) {
  std::lock_guard<std::mutex> lock(mNameMutex);
  mRootPath = value;
}

std::string WebRequestDownload::fullName() const {
  std::string root = rootPath(), name = localName(), joined;
  if (root.empty() || name.empty()) return "";
  ContentPath::Join(root, name, joined);
  return joined;
}

float WebRequestDownload::progress() const {
  int64_t total = totalSize.load();
  // The total is 0 before an answer and negative when the length is unknown; both read as no
  // progress. Otherwise kept bytes count too, so 600 kept of 1000 begin at 0.6.
  if (total <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(mBody.load()) / static_cast<double>(total));
}

std::string WebRequestDownload::ErrorText() const { return ToString(errorCode.load()) + StatusText(httpStatus.load()); }

// Ends a transfer in progress, resets the state and continues from the bytes on disk. The unnamed
// int64_t argument is ignored. A failure to open the file reaches the error callback before Start
// returns.
void WebRequestDownload::Start(const std::string& root, const std::string& localFileName, int64_t,
                               DownloadUpdateCallback notify, DownloadErrorCallback error, int64_t limit) {
  // A download must go on with the screen dark or the app in the background.
  auto keepAwake = [] {
    Engine::Screen::SetSleepTimeout(Engine::Screen::NeverSleep);
    Engine::Application::SetRunInBackground(true);
  };
  if (Engine::Runtime::Exists()) {
    Engine::Runtime& runtime = Engine::Runtime::Get();
    if (runtime.IsMainThread())
      keepAwake();
    else
      runtime.Post(keepAwake);
  }

  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // Must come before the new names, callbacks and flags are stored: it ends the earlier transfer
  // through OnFailed, which logs the old name, calls the old error callback and sets the flags
  // cleared below.
  Abort();
  SetLocalName(localFileName);
  SetRootPath(root);
  speedLimit = limit;
  _isDone.store(false);
  _endReported.store(false);
  httpStatus.store(0);
  errorCode.store(Code::None);
  onDownloadUpdate = std::move(notify);
  onDownloadError = std::move(error);
  completedSize.store(0);
  totalSize.store(0);
  mBody.store(0);
  // Retries and the one fresh start from byte 0 are counted per Start, not per request.
  mRetries = 0;
  mStartedOver = false;

  std::string target = fullName();
  if (target.empty()) {  // the join logged why
    OnFailed(Code::DownloadError);
    return;
  }
  // The record ties kept bytes to the full URL: a partial of another version is not continued.
  contentFile = std::make_unique<ContentDownload>(target, url + localFileName, false);
  if (contentFile->fs < 0) {
    OnFailed(Code::DownloadError);
    return;
  }
  // The body count begins with the kept bytes, while completedSize stays at 0 and counts only what
  // this run receives.
  mBody.store(contentFile->lastTimeCompletedLength);
  Download(contentFile->lastTimeCompletedLength);
}

// Takes its arguments by value, so they live in the coroutine's frame; references could dangle
// once it has suspended.
Engine::Routine WebRequestDownload::StartYield(std::string root, std::string localFileName, int64_t,
                                               DownloadUpdateCallback notify, DownloadErrorCallback error,
                                               int64_t limit) {
  Start(root, localFileName, 0, std::move(notify), std::move(error), limit);
  WaitForWebRequestDownload wait(this);
  co_await wait;
}

void WebRequestDownload::Download(int64_t range, int delayMilliseconds) {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // The clock starts after the delay, so the wait before a retry does not lower the measured
  // speed.
  beginTime = Clock::now() + std::chrono::milliseconds(delayMilliseconds);
  mRange = range;
  mRequestBytes = 0;
  // With the new number, events from the handlers of earlier requests no longer count.
  const uint64_t transfer = ++lock_obj_->transfer;
  auto request = Engine::WebRequest::Get(url + localName());
  request->httpsRedirectsOnly = httpsRedirectsOnly;
  request->trustedHopsOnly = trustedHopsOnly;
  // maxLength is for the whole file, so the request may bring only the rest: 1000 with 600 kept
  // allows 400. The limit stays at 1 or more even when the kept bytes reach maxLength.
  if (maxLength > 0) request->maxBodyBytes = std::max<int64_t>(1, maxLength - range);
  // Ranges and lengths must count the file's own bytes, which a compressed answer would not.
  request->SetRequestHeader("Accept-Encoding", "identity");
  request->SetRequestHeader("Connection", "close");
  // A range above 0 needs a validator for If-Range; OpenFile and Retry continue no bytes without
  // one.
  if (range != 0) {
    request->SetRequestHeader("Range", "bytes=" + Engine::Format::Int(range) + "-");
    // The rest only of the same file; a changed one comes back whole.
    request->SetRequestHeader("If-Range", contentFile->Validator());
  } else {
    request->SetRequestHeader("If-Modified-Since", EarliestDate());
  }
  request->responseTimeoutMilliseconds = timeoutTime;
  request->inactivityTimeoutMilliseconds = timeoutTime;  // a stalled body ends like a missing response
  request->startDelayMilliseconds = delayMilliseconds;
  // Short pieces under a speed limit, so that its pauses stay short inside each.
  if (speedLimit >= 1) request->receiveBufferBytes = 16 * ContentDownload::BUFFER_SIZE;

  // Each event takes the lock and counts only for this transfer of a living download.
  std::weak_ptr<LockObject> weak = lock_obj_;
  auto handler = std::make_shared<Engine::DownloadHandlerScript>();
  handler->onResponse = [weak, transfer](long code, int64_t contentLength, const Engine::WebHeaders& headers) {
    auto shared = weak.lock();
    if (!shared) return false;
    std::lock_guard<std::recursive_mutex> held(shared->mutex);
    return shared->owner && shared->owner->OnResponse(transfer, code, contentLength, headers);
  };
  handler->onData = [weak, transfer](const uint8_t* data, size_t size) {
    auto shared = weak.lock();
    if (!shared) return false;
    {
      std::lock_guard<std::recursive_mutex> held(shared->mutex);
      // Writes the piece to the file as a whole. The loop below only counts it in blocks, reports
      // progress and pauses for the speed limit.
      if (!shared->owner || !shared->owner->OnPiece(transfer, data, size)) return false;
    }
    for (size_t at = 0; at < size;) {
      const size_t n = std::min<size_t>(ContentDownload::BUFFER_SIZE, size - at);
      bool wait = false;
      {
        std::lock_guard<std::recursive_mutex> held(shared->mutex);
        // The lock is taken anew for each block, so that Abort, Cancel or the destructor can get
        // in between.
        if (!shared->owner || !shared->owner->OnBlock(transfer, n, wait)) return false;
      }
      at += n;
      // Only this transfer's worker waits, and without the lock, so Abort and Cancel act at once.
      if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  };
  handler->onComplete = [weak, transfer](const Engine::TransferOutcome& outcome) {
    auto shared = weak.lock();
    if (!shared) return;
    std::lock_guard<std::recursive_mutex> held(shared->mutex);
    if (shared->owner) shared->owner->OnComplete(transfer, outcome);
  };
  request->SetDownloadHandler(handler);
  // Stored before the send, so that an end reported while sending drops this request.
  httpWebRequest = request;
  request->SendWebRequest();
}

bool WebRequestDownload::OnResponse(uint64_t transfer, long code, int64_t contentLength,
                                    const Engine::WebHeaders& headers) {
  if (!Current(transfer)) return false;
  ContentDownload& file = *contentFile;
  // Before a response has arrived Cancel only marks the file, and this is where the mark takes
  // effect.
  const bool canceling = file.state == State::Canceling;
  const ContentDownload::Response response = ResponseOf(code, headers);
  std::string error;
  // A break leads to the end of the function, where a canceled transfer ends as Cancel and a file
  // error as DownloadError. Cases that return false have already reported their end or set up
  // another request.
  switch (code) {
    case 200:
      if (canceling) break;
      // The whole file comes: nothing kept belongs to it.
      if (!file.StartOver(error)) break;
      mBody.store(0);
      SetLength(contentLength);
      // A negative length means unknown, and OnFinish then skips its comparison.
      totalSize.store(contentLength);
      file.Attach(response);
      return true;
    case 206: {
      if (canceling) break;
      // With 1000 bytes kept, "bytes 1000-4999/5000" is accepted; an answer that starts at 900 or
      // 1100 would repeat or skip bytes.
      int64_t first = -1, total = -1;
      // The body must continue exactly the bytes kept.
      if (mRange == 0 || !ParseContentRange(Header(headers, "content-range"), first, total) || first != mRange) {
        LogFailure("the partial answer does not continue at byte " + Engine::Format::Int(mRange));
        OnFailed(Code::DownloadError, code);
        return false;
      }
      // A server that ignored If-Range sends the rest of another file.
      if (file.Contradicts(response)) {
        StartAgain("the partial answer is of another version of the file", code);
        return false;
      }
      // Cuts off the old trailer. If the rest of the body were shorter than the trailer, some of
      // its digits would otherwise remain behind the body.
      if (!file.Truncate(mRange, error)) break;
      // The whole length from Content-Range, so a short answer cannot pass for the file.
      int64_t whole = total >= 0 ? total : contentLength >= 0 ? mRange + contentLength : -1;
      // With 1000 bytes kept, a total of "*" and 4000 bytes to come, whole is 5000; if the content
      // length is unknown too, it is -1.
      mBody.store(mRange);
      SetLength(whole);
      totalSize.store(whole);
      file.Attach(response);
      return true;
    }
    case 304:
      // No request of ours can be answered 304 with something to continue.
      OnFailed(mRange != 0 ? Code::Abort : Code::NoResponse, code);
      return false;
    case 404:
      OnFailed(Code::NotFound, code);
      return false;
    case 403:
      OnFailed(Code::Forbidden, code);
      return false;
    case 416: {
      int64_t total = -1;
      if (!canceling && mRange > 0 && UnsatisfiedTotal(Header(headers, "content-range"), total) && total == mRange &&
          !file.Contradicts(response)) {
        // Every byte was kept already; only the end had not been seen. The owner checks the file.
        if (!file.Truncate(mRange, error)) break;
        mBody.store(mRange);
        SetLength(mRange);
        totalSize.store(mRange);
        file.Attach(response);
        // The trailer has been cut and the total equals the body, so OnFinish moves the file as
        // after a normal transfer.
        OnFinish();
        return false;
      }
      if (canceling) break;
      StartAgain("the server cannot serve the bytes from " + Engine::Format::Int(mRange) + " on", code);
      return false;
    }
    default:
      // A true result from Retry means the next request is already set up, so nothing may be
      // reported for this one.
      if (code >= 500 && code < 600 && Retry("the server answered " + Engine::Format::Int(code), code)) return false;
      OnFailed(Code::NoResponse, code);
      return false;
  }
  if (canceling) {
    OnFailed(Code::Cancel);
  } else {
    LogFailure(error);
    OnFailed(Code::DownloadError);
  }
  return false;
}

bool WebRequestDownload::OnPiece(uint64_t transfer, const uint8_t* data, size_t size) {
  if (!Current(transfer)) return false;
  if (contentFile->state == State::Canceling) {
    OnFailed(Code::Cancel);
    return false;
  }
  std::string error;
  if (!contentFile->Write(data, size, error)) {
    LogFailure(error);
    OnFailed(Code::DownloadError);
    return false;
  }
  // Must follow the write: a running record declares the whole file to be body, so the new bytes
  // have to be in place first.
  contentFile->Checkpoint();
  return true;
}

bool WebRequestDownload::OnBlock(uint64_t transfer, size_t size, bool& wait) {
  if (!Current(transfer)) return false;
  completedSize += static_cast<int64_t>(size);
  mBody += static_cast<int64_t>(size);
  mRequestBytes += static_cast<int64_t>(size);
  // Speed is in KiB per second since the request began: 204800 bytes in 2 seconds give 100, so a
  // limit of 80 asks for a pause. A limit below 1 means none.
  double seconds = std::chrono::duration<double>(Clock::now() - beginTime).count();
  float speed =
      seconds > 0 ? static_cast<float>(static_cast<double>(mRequestBytes) / 1024.0 / seconds) : 0.0f;
  wait = speedLimit >= 1 && speed > static_cast<float>(speedLimit);
  if (onDownloadUpdate) onDownloadUpdate(this, static_cast<int64_t>(size), speed, progress());
  // The callback may have ended or restarted the download.
  return Current(transfer);
}

void WebRequestDownload::OnComplete(uint64_t transfer, const Engine::TransferOutcome& outcome) {
  if (!Current(transfer)) return;
  using Stop = Engine::WebRequestStop;
  // OnFinish compares against the length taken from the answer, so an accepted answer must be
  // there as well.
  if (outcome.result == Engine::WebRequestResult::Success && contentFile->_hasWebResponse) {
    OnFinish();
    return;
  }
  if (outcome.stop == Stop::Aborted) {
    OnFailed(Code::Abort);
    return;
  }
  if (outcome.stop == Stop::BodyTooLarge) {
    // Not the file the manifest names: asking again brings the same, and what came is of no use.
    LogFailure(outcome.error);
    contentFile->Discard();
    OnFailed(Code::DownloadError);
    return;
  }
  const bool timedOut =
      outcome.stop == Stop::ResponseTimeout || outcome.stop == Stop::InactivityTimeout || outcome.stop == Stop::Timeout;
  const std::string why = outcome.error.empty() ? "the transfer failed" : outcome.error;
  // Timeouts and other failures are tried again first; the error code is chosen only when no retry
  // is possible.
  if (Retry(why, 0)) return;
  if (timedOut) {
    OnFailed(Code::TimeOut);
  } else {
    LogFailure(why);
    OnFailed(Code::DownloadError);
  }
}

bool WebRequestDownload::Retry(const std::string& why, long status) {
  ContentDownload& file = *contentFile;
  // False leaves the file and the error report to the caller. A transfer marked as canceling is
  // not tried again.
  if (mRetries >= MAX_RETRIES || file.state != State::Downloading) return false;
  ++mRetries;
  // The wait doubles with each retry: a base of 500 ms gives 500, 1000, 2000 and so on.
  const int delay = retryDelayMilliseconds.load() << (mRetries - 1);
  file._hasWebResponse = false;
  int64_t range = file.bodyLength();
  std::string error;
  if (range > 0 && file.Validator().empty()) {
    // Without a validator the bytes kept could be joined to another file.
    if (!file.StartOver(error)) return false;
    range = 0;
  }
  mBody.store(range);
  Engine::Log::Warning("WebRequestDownload - \"" + Engine::Log::Quote(localName()) + "\" retry " + Engine::Format::Int(mRetries) + " of " +
                       Engine::Format::Int(MAX_RETRIES) + " in " + Engine::Format::Int(delay) + " ms from byte " +
                       Engine::Format::Int(range) + ": " + why + StatusText(status));
  DropRequest();
  Download(range, delay);
  return true;
}

void WebRequestDownload::StartAgain(const std::string& why, long status) {
  std::string error;
  // One fresh start is allowed per Start, or a server that keeps refusing would cause an endless
  // loop. It has no delay and uses up no retry.
  if (mStartedOver) {
    LogFailure(why);
    OnFailed(Code::NoResponse, status);
    return;
  }
  mStartedOver = true;
  if (!contentFile->StartOver(error)) {
    LogFailure(error);
    OnFailed(Code::DownloadError);
    return;
  }
  // Cancel reads this flag to tell a request still waiting for its response from a body being
  // read.
  contentFile->_hasWebResponse = false;
  mBody.store(0);
  Engine::Log::Info("WebRequestDownload - \"" + Engine::Log::Quote(localName()) + "\" starts over from byte 0: " + why + StatusText(status));
  DropRequest();
  Download(0);
}

void WebRequestDownload::OnFinish() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  ContentDownload& file = *contentFile;
  const int64_t expected = totalSize.load(), written = file.bodyLength();
  // An unknown length (a chunked body) has nothing to compare.
  const bool matches = expected < 0 || written == expected;
  bool moved = true;
  if (matches) {
    file.state = State::Completed;
    moved = file.Close();
  } else {
    // The old final file stays; bytes that do not fit the server's file are of no use.
    file.state = State::Failed;
    file.Discard();
  }
  // Released before the callbacks, so that one of them can call Start for the next file without
  // its Abort finding this one.
  contentFile.reset();
  DropRequest();
  if (!matches) {
    Engine::Log::Error(Engine::Log::Quote(url + localName()) + "\n==>ERROR_CODE:" + ToString(Code::UnmatchedLength) + " (" +
                       Engine::Format::Int(written) + " of " + Engine::Format::Int(expected) + " bytes)");
    errorCode.store(Code::UnmatchedLength);
  } else if (!moved) {
    errorCode.store(Code::DownloadError);
  }
  // _isDone is set before the callbacks and _endReported after them, so whoever waits for the
  // second knows they have returned.
  _isDone.store(true);
  // Taken after DropRequest raised the number. A Start from a callback raises it again, and
  // ReportEnd then leaves the new run's flag alone.
  const uint64_t ended = lock_obj_->transfer;
  if (errorCode.load() != Code::None && onDownloadError) onDownloadError(this);
  // This update reports progress 1 after a mismatch or a failed move too, so a listener has to
  // read errorCode to learn the result.
  if (onDownloadUpdate) onDownloadUpdate(this, 0, 0.0f, 1.0f);
  ReportEnd(ended);
}

void WebRequestDownload::OnFailed(ErrorCodeEnum code, long status) {
  Engine::Log::Error("OnFailed: " + ToString(code) + StatusText(status));
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  if (contentFile) {
    // With this state Close keeps the bytes that a later Start can continue.
    contentFile->state = State::Failed;
    contentFile->Close();
    contentFile.reset();
  }
  DropRequest();
  // Status and code are stored before _isDone, so a thread that polls the flag finds the reason in
  // place.
  httpStatus.store(status);
  errorCode.store(code);
  _isDone.store(true);
  Engine::Log::Error(Engine::Log::Quote(url + localName()) + "\n==>ERROR_CODE:" + ToString(code) + StatusText(status));
  const uint64_t ended = lock_obj_->transfer;
  if (onDownloadError) onDownloadError(this);
  ReportEnd(ended);
}

void WebRequestDownload::ReportEnd(uint64_t ended) {
  // A callback that started the next file owns the flag now.
  if (lock_obj_->transfer == ended) _endReported.store(true);
}

// Does nothing when no transfer is in progress; otherwise the error callback has run by the time
// it returns.
void WebRequestDownload::Abort() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // A transfer waiting to be cancelled still runs: a new Start must end it too.
  if (contentFile && (contentFile->state == State::Downloading || contentFile->state == State::Canceling))
    OnFailed(Code::Abort);
}

void WebRequestDownload::Cancel() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // With no transfer to cancel, both flags are set so that a waiter ends, and no callback is
  // called.
  if (!contentFile || contentFile->state != State::Downloading) {
    _isDone.store(true);
    _endReported.store(true);
    return;
  }
  // While the body is read the next read is due at once; before the response, when it arrives.
  if (contentFile->_hasWebResponse)
    OnFailed(Code::Cancel);
  else
    contentFile->state = State::Canceling;
}

void WebRequestDownload::DropRequest() {
  // Raised before the abort, so that events set off by the abort itself are ignored.
  ++lock_obj_->transfer;
  if (httpWebRequest) httpWebRequest->Abort();
  httpWebRequest.reset();
}

void WebRequestDownload::LogFailure(const std::string& message) const {
  Engine::Log::Error("WebRequestDownload - \"" + Engine::Log::Quote(localName()) + "\" download failed!\nMessage:" + message);
}
