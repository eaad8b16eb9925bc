/*
 * Downloads one file over HTTP into a partial file and renames it into place when the whole body
 * has arrived. Start opens the partial file and calls Download, which first asks whether the
 * server's file is newer than the trailer's time; a 304 leads OnResponse to call Download again
 * for the missing bytes only. Body blocks then pass through OnData, and OnComplete ends in
 * OnFinish or OnFailed, which both close the file and set the result. Requests and their events
 * share the re-entrant lock in lock_obj_, whose transfer number must match for an event to count.
 */
#include "content/WebRequestDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "content/ContentPath.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/net/HttpDate.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/net/DownloadHandlerScript.h"
#include "engine/net/WebRequest.h"

namespace {

namespace fs = std::filesystem;
using ContentDownload = WebRequestDownload::ContentDownload;
using State = ContentDownload::ContentStateEnum;
using Code = ErrorCodeEnum;

// ---- times as ticks: 100 ns since 0001-01-01 00:00:00 of the local time

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochTicks = 621355968000000000;  // 1970-01-01
constexpr int64_t kMaxTicks = 3155378975999999999;       // 9999-12-31 23:59:59.9999999

// Adds the zone's offset at that moment before converting: second 0 in a zone one hour ahead gives
// 3600 * 10000000 + kUnixEpochTicks = 621356004000000000.
int64_t LocalTicks(time_t utc) {
  std::tm local{};
  localtime_r(&utc, &local);
  return (static_cast<int64_t>(utc) + local.tm_gmtoff) * kTicksPerSecond + kUnixEpochTicks;
}

// The UTC second of a local tick count (DST resolved as the C library does).
time_t UtcOf(int64_t ticks) {
  int64_t localSeconds = (ticks - kUnixEpochTicks) / kTicksPerSecond;
  // Division rounds toward zero, so a time before 1970 is taken down one more: -1 tick gives
  // second 0 with remainder -1 and becomes second -1.
  if ((ticks - kUnixEpochTicks) % kTicksPerSecond < 0) --localSeconds;
  time_t asUtc = static_cast<time_t>(localSeconds);
  std::tm fields{};
  // gmtime_r only splits the local seconds into calendar fields; mktime then reads those fields as
  // local time, and tm_isdst -1 lets it work out whether summer time applies.
  gmtime_r(&asUtc, &fields);
  fields.tm_isdst = -1;
  return mktime(&fields);
}

std::string Padded(long long value, size_t width) {
  std::string digits = Engine::Format::Int(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The HTTP date of a local tick count; the earliest date-time stays 0001-01-01.
std::string HttpDate(int64_t ticks) {
  time_t utc = UtcOf(ticks);
  const time_t earliest = static_cast<time_t>(-kUnixEpochTicks / kTicksPerSecond);
  // Tick 0 means no earlier copy is held: against a date in year 1 the server's file counts as
  // newer, so it is sent whole. The clamp also catches small tick counts that the zone offset
  // moves before year 1, which starts at second -62135596800.
  if (ticks == 0 || utc < earliest) utc = earliest;
  return Engine::HttpDate::Format(utc);
}

// A Last-Modified header as local ticks; the current time when absent or unreadable,
// as the system's HTTP client answers.
int64_t LastModifiedTicks(const Engine::WebHeaders& headers) {
  auto it = headers.find("last-modified");
  if (it != headers.end()) {
    if (std::optional<time_t> utc = Engine::HttpDate::Parse(it->second)) return LocalTicks(*utc);
  }
  return LocalTicks(std::time(nullptr));
}

// "bytes <first>-<last>/<total>": first, and total (-1 when "*").
bool ParseContentRange(const std::string& text, int64_t& first, int64_t& total) {
  if (text.rfind("bytes ", 0) != 0) return false;
  // 6 is the length of "bytes ". In "bytes 100-199/1000" the dash is at 9 and the slash at 13, so
  // first is 100 and total 1000; the 199 is not read.
  size_t dash = text.find('-', 6), slash = text.find('/', 6);
  if (dash == std::string::npos || slash == std::string::npos || slash < dash) return false;
  long long a = 0, b = 0;
  if (!Engine::Format::TryParseInt(text.substr(6, dash - 6), a) || a < 0) return false;
  std::string rest = text.substr(slash + 1);
  if (rest == "*")
    b = -1;
  else if (!Engine::Format::TryParseInt(rest, b) || b < 0)
    return false;
  first = a;
  total = b;
  return true;
}

std::string SystemError() { return std::strerror(errno); }

// pwrite may take fewer bytes than asked, so the loop moves on by what was written; a call
// interrupted by a signal is simply repeated. The descriptor's own file position plays no part.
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

ContentDownload::ContentDownload(std::string fileName, bool isNew) : fileFullName(std::move(fileName)) {
  OpenFile(isNew, true);
}

ContentDownload::~ContentDownload() {
  if (fs >= 0) ::close(fs);
}

void ContentDownload::OpenFile(bool isNew, bool failedRetry) {
  const std::string temp = tempFileFullName();
  std::error_code ec;
  // Before :: the name fs still means the filesystem alias, since the lookup there skips the int
  // member fs that hides it elsewhere in this class.
  fs::path parent = fs::path(fileFullName).parent_path();
  std::string failure;
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) failure = ec.message();
  if (failure.empty() && (isNew || !fs::exists(temp, ec))) {
    Engine::Log::Info("WebRequestDownload - OpenFile - create new file\n" + temp);
    fs = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fs < 0) failure = SystemError();
    lastTimeCompletedLength = 0;
    lastModified = 0;
  } else if (failure.empty()) {
    Engine::Log::Info("WebRequestDownload - OpenFile - read old file\n" + temp);
    fs = ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fs < 0 || ::fstat(fs, &st) != 0 || !S_ISREG(st.st_mode)) {
      failure = fs < 0 ? SystemError() : "not a file";
    } else {
      lastTimeCompletedLength = static_cast<int64_t>(st.st_size);
      int64_t ticks = 0;
      // A resumable file is body plus trailer: 1032 bytes ending in 32 digits of a valid time
      // count as 1000 kept. A file of 32 bytes or fewer holds no body to resume and starts over.
      if (lastTimeCompletedLength > FILE_LAST_MODIFIED_SIZE && ReadLastModified(ticks)) {
        // The trailer stays until a body arrives: a failure before that keeps it.
        lastTimeCompletedLength -= FILE_LAST_MODIFIED_SIZE;
        lastModified = ticks;
      } else {
        std::string error;
        // Without a valid trailer there is no telling which version the bytes belong to, so they
        // are dropped.
        if (!Truncate(0, error)) failure = error;
        lastTimeCompletedLength = 0;
        lastModified = 0;
      }
    }
  }
  mPosition = lastTimeCompletedLength;
  if (failure.empty()) return;
  Engine::Log::Error("WebRequestDownload - OpenFile:" + failure + "\n" + temp);
  if (fs >= 0) ::close(fs);
  fs = -1;
  fs::remove(temp, ec);
  // One retry from scratch after the partial file is removed; failedRetry false stops the
  // recursion, and fs stays -1 for Start to find.
  if (failedRetry) OpenFile(true, false);
}

bool ContentDownload::ReadLastModified(int64_t& ticks) {
  if (fs < 0 || lastTimeCompletedLength <= FILE_LAST_MODIFIED_SIZE) return false;
  char text[FILE_LAST_MODIFIED_SIZE];
  ssize_t n = ::pread(fs, text, sizeof text, static_cast<off_t>(lastTimeCompletedLength - FILE_LAST_MODIFIED_SIZE));
  // 32 decimal digits of a tick count; anything else is a file cut off mid-transfer.
  bool digits = n == FILE_LAST_MODIFIED_SIZE;
  for (ssize_t i = 0; digits && i < n; ++i) digits = text[i] >= '0' && text[i] <= '9';
  long long value = -1;
  if (digits) {
    std::string s(text, sizeof text);
    s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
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

// Writes the trailer behind the body without moving mPosition, so bodyLength still counts the body
// alone. With 1000 body bytes the file ends at exactly 1032.
bool ContentDownload::WriteLastModified(int64_t ticks) {
  if (fs < 0) return false;
  std::string digits = Padded(ticks, FILE_LAST_MODIFIED_SIZE);
  if (!WriteAll(fs, reinterpret_cast<const uint8_t*>(digits.data()), digits.size(), mPosition)) return false;
  // Nothing of an earlier trailer may follow the new one.
  return ::ftruncate(fs, static_cast<off_t>(mPosition + FILE_LAST_MODIFIED_SIZE)) == 0;
}

bool ContentDownload::Close() {
  // Without a response in this attempt the tick count is 0, which tells CloseFile to leave an
  // older trailer alone. The flag is cleared afterwards so that a second Close does not try to
  // write one.
  bool closed = CloseFile(_hasWebResponse ? _webResponse.lastModified : 0);
  _hasWebResponse = false;
  return closed;
}

bool ContentDownload::CloseFile(int64_t ticks) {
  // The trailer needs the open descriptor, so it is written before the close. A failed write is
  // only logged; the next OpenFile judges what it finds at the end.
  if (state == State::Failed && ticks != 0 && !WriteLastModified(ticks))
    Engine::Log::Error("WebRequestDownload - cannot write the trailer of " + tempFileFullName());
  if (fs >= 0) ::close(fs);
  fs = -1;
  const std::string temp = tempFileFullName();
  std::error_code ec;
  if (!fs::exists(temp, ec)) return state != State::Completed;
  if (state == State::Completed) {
    // One rename: a reader sees the old file or the new one, never none.
    fs::rename(temp, fileFullName, ec);
    if (ec) Engine::Log::Error("WebRequestDownload - cannot move " + temp + " to " + fileFullName + ": " + ec.message());
    return !ec;
  }
  // A failure before any body keeps the partial file with its trailer; an empty one holds nothing.
  if (fs::file_size(temp, ec) == 0 && !ec) fs::remove(temp, ec);
  return true;
}

bool ContentDownload::Truncate(int64_t length, std::string& error) {
  if (fs < 0 || ::ftruncate(fs, static_cast<off_t>(length)) != 0) {
    error = fs < 0 ? "no partial file" : SystemError();
    return false;
  }
  mPosition = length;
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
  // Moved only after the whole block is written: after a failed write the trailer goes over the
  // part that did arrive, and ftruncate cuts whatever is left behind it.
  mPosition += static_cast<int64_t>(size);
  return true;
}

void ContentDownload::Discard() {
  if (fs >= 0) ::close(fs);
  fs = -1;
  // With the file gone and no response attached, the Close inside OnFailed has nothing left to
  // write or move.
  _hasWebResponse = false;
  std::error_code ec;
  fs::remove(tempFileFullName(), ec);
}

// ---------------------------------------------------------------- WebRequestDownload

WebRequestDownload::WebRequestDownload(std::string url) : lock_obj_(std::make_shared<LockObject>()), url(std::move(url)) {
  lock_obj_->owner = this;
}

WebRequestDownload::~WebRequestDownload() {
  // Taking the lock waits for an event in progress on another thread; later events see a null
  // owner and do nothing.
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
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
  // The total is 0 before a response and -1 for an unknown length, and neither gives a usable
  // share. With 500 bytes kept, 250 received and 1000 in total the result is 0.75.
  if (total <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(completedSize.load() + mKept.load()) / static_cast<double>(total));
}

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
  // Must come first: it ends a running transfer under its old name and with its old callbacks, and
  // it sets _isDone and errorCode, which are reset below.
  Abort();
  SetLocalName(localFileName);
  SetRootPath(root);
  speedLimit = limit;
  _isDone.store(false);
  errorCode.store(Code::None);
  onDownloadUpdate = std::move(notify);
  onDownloadError = std::move(error);
  completedSize.store(0);
  totalSize.store(0);
  mKept.store(0);

  std::string target = fullName();
  if (target.empty()) {  // the join logged why
    OnFailed(Code::DownloadError);
    return;
  }
  contentFile = std::make_unique<ContentDownload>(target, false);
  if (contentFile->fs < 0) {
    OnFailed(Code::DownloadError);
    return;
  }
  mKept.store(contentFile->lastTimeCompletedLength);
  // The range is 0 even when bytes are kept: OnResponse asks for the rest only after a 304 says
  // the file is unchanged.
  Download(0);
}

Engine::Routine WebRequestDownload::StartYield(std::string root, std::string localFileName, int64_t,
                                               DownloadUpdateCallback notify, DownloadErrorCallback error,
                                               int64_t limit) {
  // The strings and callbacks are taken by value because the coroutine frame must own them. If
  // Start fails at once, isDone is already true and the wait has nothing to hold for.
  Start(root, localFileName, 0, std::move(notify), std::move(error), limit);
  WaitForWebRequestDownload wait(this);
  co_await wait;
}

void WebRequestDownload::Download(int64_t range) {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  beginTime = std::chrono::steady_clock::now();
  mRange = range;
  // The handlers below capture this number by value. A later Download, OnFailed or OnFinish raises
  // it, and the events of this request stop matching.
  const uint64_t transfer = ++lock_obj_->transfer;
  auto request = Engine::WebRequest::Get(url + localName());
  request->httpsRedirectsOnly = httpsRedirectsOnly;
  // The body must arrive unencoded, because Content-Length, the Range start and the length on disk
  // are all compared as counts of the same bytes.
  request->SetRequestHeader("Accept-Encoding", "identity");
  request->SetRequestHeader("Connection", "close");
  if (range != 0)
    request->SetRequestHeader("Range", "bytes=" + Engine::Format::Int(range) + "-");
  else
    request->SetRequestHeader("If-Modified-Since", HttpDate(contentFile->lastModified));
  request->responseTimeoutMilliseconds = timeoutTime;
  request->inactivityTimeoutMilliseconds = timeoutTime;  // a stalled body ends like a missing response
  // The limit is in KB/s: 200 becomes 204800 bytes per second.
  if (speedLimit >= 1) request->maxReceiveBytesPerSecond = speedLimit * 1024;

  // Each event takes the lock and counts only for this transfer of a living download.
  std::weak_ptr<LockObject> weak = lock_obj_;
  auto handler = std::make_shared<Engine::DownloadHandlerScript>();
  handler->onResponse = [weak, transfer](long code, int64_t contentLength, const Engine::WebHeaders& headers) {
    // This reference may be the last one. It is declared before the guard, so the mutex is
    // unlocked before it can be destroyed.
    auto shared = weak.lock();
    if (!shared) return false;
    std::lock_guard<std::recursive_mutex> held(shared->mutex);
    return shared->owner && shared->owner->OnResponse(transfer, code, contentLength, headers);
  };
  handler->onData = [weak, transfer](const uint8_t* data, size_t size) {
    auto shared = weak.lock();
    if (!shared) return false;
    std::lock_guard<std::recursive_mutex> held(shared->mutex);
    return shared->owner && shared->owner->OnData(transfer, data, size);
  };
  handler->onComplete = [weak, transfer](const Engine::TransferOutcome& outcome) {
    auto shared = weak.lock();
    if (!shared) return;
    std::lock_guard<std::recursive_mutex> held(shared->mutex);
    if (shared->owner) shared->owner->OnComplete(transfer, outcome);
  };
  request->SetDownloadHandler(handler);
  httpWebRequest = request;
  request->SendWebRequest();
}

bool WebRequestDownload::OnResponse(uint64_t transfer, long code, int64_t contentLength,
                                    const Engine::WebHeaders& headers) {
  if (!Current(transfer)) return false;
  // OnFailed destroys contentFile and leaves this reference dangling, so each path returns after
  // it without using file again.
  ContentDownload& file = *contentFile;
  const bool canceling = file.state == State::Canceling;
  std::string error;
  auto header = [&headers](const char* name) {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  };
  switch (code) {
    case 200:
      if (canceling) break;
      if (file.lastTimeCompletedLength > 0 || file.bodyLength() > 0) {  // the whole file comes again
        if (!file.Truncate(0, error)) break;
        file.lastTimeCompletedLength = 0;
        mKept.store(0);
      }
      SetLength(contentLength);
      totalSize.store(contentLength);
      // Attached last: from here on a failure writes a trailer with this response's time, which
      // would be wrong over the bytes of an older version.
      file.Attach({code, LastModifiedTicks(headers)});
      return true;
    case 206: {
      if (canceling) break;
      int64_t first = -1, total = -1;
      // The body must continue exactly the bytes kept.
      if (mRange == 0 || !ParseContentRange(header("content-range"), first, total) || first != mRange) {
        // Also reached when no range was asked for. After asking at 1000, an answer that starts at
        // 0 is refused, because appending it would corrupt the file.
        LogFailure("the partial answer does not continue at byte " + Engine::Format::Int(mRange));
        OnFailed(Code::DownloadError);
        return false;
      }
      // Cuts off the old trailer. With 1000 bytes kept and a rest of 10, its digits would
      // otherwise remain behind byte 1010 and end up in the final file.
      if (!file.Truncate(file.lastTimeCompletedLength, error)) break;
      // The whole length from Content-Range, so a short answer cannot pass for the file.
      int64_t whole = total >= 0 ? total : contentLength >= 0 ? file.lastTimeCompletedLength + contentLength : -1;
      SetLength(whole);
      totalSize.store(whole);
      file.Attach({code, LastModifiedTicks(headers)});
      return true;
    }
    case 304:
      if (mRange != 0) {
        OnFailed(Code::Abort);
      } else if (file.lastTimeCompletedLength > 0) {
        // The old request is dropped before Download stores the new one in the same member.
        DropRequest();
        Download(file.lastTimeCompletedLength);  // unchanged: ask for the rest
      } else {
        // Nothing is kept to continue; asking again would only loop.
        OnFailed(Code::NoResponse);
      }
      return false;
    case 404:
      OnFailed(Code::NotFound);
      return false;
    case 403:
      OnFailed(Code::Forbidden);
      return false;
    // Discard has to come before OnFailed, whose Close would otherwise keep the partial file and
    // its trailer, and the next attempt could ask for the same range again.
    case 416:
      // The bytes kept cannot be continued: the next attempt starts over.
      file.Discard();
      OnFailed(Code::NoResponse);
      return false;
    default:
      OnFailed(Code::NoResponse);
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

bool WebRequestDownload::OnData(uint64_t transfer, const uint8_t* data, size_t size) {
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
  // Counts the bytes of this attempt only; progress adds the kept ones. The speed is their average
  // since the request: 512000 bytes in 2 seconds give 250.
  int64_t completed = completedSize += static_cast<int64_t>(size);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - beginTime).count();
  float speed = seconds > 0 ? static_cast<float>(static_cast<double>(completed) / 1024.0 / seconds) : 0.0f;
  if (onDownloadUpdate) onDownloadUpdate(this, static_cast<int64_t>(size), speed, progress());
  // The callback may have ended or restarted the download.
  return Current(transfer);
}

void WebRequestDownload::OnComplete(uint64_t transfer, const Engine::TransferOutcome& outcome) {
  if (!Current(transfer)) return;
  using Stop = Engine::WebRequestStop;
  // A success without an attached response has no body that may replace the file, so it ends as a
  // failure.
  if (outcome.result == Engine::WebRequestResult::Success && contentFile->_hasWebResponse) {
    OnFinish();
    return;
  }
  if (outcome.stop == Stop::ResponseTimeout || outcome.stop == Stop::InactivityTimeout || outcome.stop == Stop::Timeout)
    OnFailed(Code::TimeOut);
  else if (outcome.stop == Stop::Aborted)
    OnFailed(Code::Abort);
  else {
    LogFailure(outcome.error);
    OnFailed(Code::DownloadError);
  }
}

void WebRequestDownload::OnFinish() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  ContentDownload& file = *contentFile;
  // Both are read before the file is closed and reset. The written length includes the kept bytes:
  // 1000 kept and 500 received match a whole length of 1500.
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
  contentFile.reset();
  DropRequest();
  if (!matches) {
    Engine::Log::Error(url + localName() + "\n==>ERROR_CODE:" + ToString(Code::UnmatchedLength) + " (" +
                       Engine::Format::Int(written) + " of " + Engine::Format::Int(expected) + " bytes)");
    errorCode.store(Code::UnmatchedLength);
  } else if (!moved) {
    errorCode.store(Code::DownloadError);
  }
  // The file is closed and the request dropped before the callbacks run, so one of them may call
  // Start.
  _isDone.store(true);
  if (errorCode.load() != Code::None && onDownloadError) onDownloadError(this);
  if (onDownloadUpdate) onDownloadUpdate(this, 0, 0.0f, 1.0f);
}

void WebRequestDownload::OnFailed(ErrorCodeEnum code) {
  Engine::Log::Error("OnFailed: " + ToString(code));
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  if (contentFile) {
    // Failed makes Close keep the bytes received, adding a trailer when a response was attached.
    contentFile->state = State::Failed;
    contentFile->Close();
    contentFile.reset();
  }
  DropRequest();
  errorCode.store(code);
  _isDone.store(true);
  Engine::Log::Error(url + localName() + "\n==>ERROR_CODE:" + ToString(code));
  // Comes last, because the callback may call Start and replace the state set above.
  if (onDownloadError) onDownloadError(this);
}

// OnFailed resets contentFile, so with no transfer running this does nothing, and Start can call
// it each time.
void WebRequestDownload::Abort() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  // A transfer waiting to be cancelled still runs: a new Start must end it too.
  if (contentFile && (contentFile->state == State::Downloading || contentFile->state == State::Canceling))
    OnFailed(Code::Abort);
}

// Once a response is attached, the bytes received are kept with a trailer. Before that the request
// runs on, and OnResponse ends it with Code::Cancel when a 200 or 206 arrives.
void WebRequestDownload::Cancel() {
  std::lock_guard<std::recursive_mutex> lock(lock_obj_->mutex);
  if (!contentFile || contentFile->state != State::Downloading) {
    _isDone.store(true);
    return;
  }
  // While the body is read the next read is due at once; before the response, when it arrives.
  if (contentFile->_hasWebResponse)
    OnFailed(Code::Cancel);
  else
    contentFile->state = State::Canceling;
}

void WebRequestDownload::DropRequest() {
  // The number moves before the abort, so whatever the ended request still reports no longer
  // matches; otherwise OnComplete would treat the class's own abort as a new failure.
  ++lock_obj_->transfer;
  if (httpWebRequest) httpWebRequest->Abort();
  httpWebRequest.reset();
}

// Writes only to the log; the callers set the error code through OnFailed right after.
void WebRequestDownload::LogFailure(const std::string& message) const {
  Engine::Log::Error("WebRequestDownload - \"" + localName() + "\" download failed!\nMessage:" + message);
}
