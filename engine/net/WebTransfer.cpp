/*
 * Runs one transfer on a worker thread and feeds the body to a download handler. Run picks http, a
 * file or a refusal by the URL's prefix; RunHttp drives curl through Perform, whose callbacks
 * share a CurlContext, and RunFile makes the same handler calls from disk. The handler sees
 * ReceiveResponse, then Receive per piece, then Finish, or Fail when something goes wrong, and at
 * the end Complete. The worker writes outcome; Publish, run afterwards, delivers the content and
 * moves outcome to shown, where the request reads it. Aborts are polled between steps through
 * flags.
 */
#include "engine/net/WebTransfer.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/net/UrlTrust.h"
#include "engine/core/Format.h"
#include "engine/net/ServerConnections.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using Result = WebRequestResult;

// Also the distance between two abort checks while a file is read.
constexpr size_t kFileChunk = 64 * 1024;
constexpr long kReceiveBuffer = 128 * 1024;  // curl's pieces; bigger ones cost fewer calls

std::string Lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for the negative values that bytes
  // above 0x7F have as a signed char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) { return Lower(text).rfind(prefix, 0) == 0; }

// Also removes the line end of a header line, so the blank line closing the headers becomes "",
// which OnHeader looks for.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "file:///a%20b" and "file://localhost/a" name "/a b" and "/a".
std::string PathOfFileUrl(const std::string& url) {
  std::string rest = url.substr(7);
  // Drops the 9 letters of "localhost" and keeps the slash that begins the path.
  if (StartsWith(rest, "localhost/")) rest = rest.substr(9);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    int high = -1, low = -1;
    // Needs two hex digits after the percent sign: "%20" gives high 2 and low 0, so 2 << 4 | 0 =
    // 32, a space. A cut-off or malformed escape such as "%2" at the end or "%zz" stays as
    // written.
    if (rest[i] == '%' && i + 2 < rest.size() && (high = HexValue(rest[i + 1])) >= 0 &&
        (low = HexValue(rest[i + 2])) >= 0) {
      path.push_back(static_cast<char>(high << 4 | low));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

// Our texts for the failures a caller may want to tell apart.
struct CurlText {
  CURLcode code;
  const char* text;
};
const CurlText kCurlTexts[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "Unsupported protocol"},
    {CURLE_URL_MALFORMAT, "Malformed URL"},
    {CURLE_COULDNT_RESOLVE_HOST, "Cannot resolve destination host"},
    {CURLE_COULDNT_CONNECT, "Cannot connect to destination host"},
    {CURLE_OPERATION_TIMEDOUT, "Request timeout"},
    {CURLE_TOO_MANY_REDIRECTS, "Redirect limit exceeded"},
    {CURLE_PARTIAL_FILE, "The connection closed before the whole body arrived"},
    {CURLE_GOT_NOTHING, "Received no data in response"},
    {CURLE_RECV_ERROR, "Failed to receive data"},
    {CURLE_SEND_ERROR, "Failed to send data"},
    {CURLE_SSL_CONNECT_ERROR, "Unable to complete SSL connection"},
    {CURLE_PEER_FAILED_VERIFICATION, "Unable to complete SSL connection: the certificate is not trusted"},
};

// Prefers our own text, then the detail curl wrote for this transfer, then curl's general text for
// the code.
std::string CurlErrorText(CURLcode code, const char* detail) {
  for (auto& t : kCurlTexts)
    if (t.code == code) return t.text;
  return detail && *detail ? detail : curl_easy_strerror(code);
}

using Clock = std::chrono::steady_clock;

const char* StopText(WebRequestStop stop) {
  switch (stop) {
    case WebRequestStop::ResponseTimeout: return "No response within the time-out";
    case WebRequestStop::InactivityTimeout: return "No data within the inactivity time-out";
    case WebRequestStop::Timeout: return "Request timeout";
    default: return "Request aborted";
  }
}

// What the curl callbacks share for one transfer.
struct CurlContext {
  // Keeps references, so transfer and stop token must outlive the context; it lives on RunHttp's
  // stack, as long as the handle that points to it.
  CurlContext(WebTransfer& t, const std::stop_token& s, CURL* c) : transfer(t), jobStop(s), curl(c) {}
  WebTransfer& transfer;
  const std::stop_token& jobStop;
  CURL* curl;
  // Set once the handler was told of the response; from then on OnHeader takes no more headers, so
  // trailers after the body are ignored.
  bool started = false;
  // Set at the end of the final headers; it switches the response time-out off.
  bool responded = false;
  bool handlerFailed = false;
  WebRequestStop stop = WebRequestStop::None;
  // The speed limit: a piece that comes early is paused until its time.
  bool paused = false;
  // Lets the piece handed over again after a pause skip the speed check once.
  bool resuming = false;
  Clock::time_point resumeAt;
  // Body bytes let through so far, from which the time of the next piece is worked out.
  uint64_t accepted = 0;
  // Start of both the response time-out and the speed average. Must stay declared before
  // lastActivity, which is initialised from it.
  Clock::time_point sent = Clock::now();
  Clock::time_point lastActivity = sent;
  std::string handlerError;
  std::string overBound;  // why the body was refused by maxBodyBytes
  std::string refusedHop;  // why a redirect hop was not connected
  // The latest response's status line, used as the error text for a status of 400 or more.
  std::string statusLine;
  WebHeaders headers;

  // Announces the response to the handler at most once; later calls repeat the first verdict.
  // OnHeader, OnBody and RunHttp may all call it, so it does not matter which comes first.
  bool StartHandler() {
    if (started) return !handlerFailed;
    started = true;
    long code = 0;
    // Stays -1 when the server declares no length; the handler then gets -1 as well.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The length in a HEAD answer describes a body that is not sent, so the bound does not apply
    // to it.
    if (length >= 0 && transfer.method != "HEAD") overBound = transfer.OverBound(static_cast<uint64_t>(length));
    if (!overBound.empty()) {
      handlerFailed = true;
      return false;
    }
    if (!transfer.handler->ReceiveResponse(code, length >= 0 ? static_cast<int64_t>(length) : -1, headers,
                                           handlerError)) {
      handlerFailed = true;
      return false;
    }
    return true;
  }

  // Whether the transfer must end now, and why (kept in stop).
  bool Overdue() {
    // The first reason found is kept, so a later check cannot replace it with another.
    if (stop != WebRequestStop::None) return true;
    auto now = Clock::now();
    // A limit of 0 makes this false, which is how a time-out is switched off.
    auto over = [&now](Clock::time_point since, long ms) { return ms > 0 && now - since > std::chrono::milliseconds(ms); };
    // An abort is tested first and so wins over a time-out that falls due in the same check.
    if (transfer.aborted.load() || jobStop.stop_requested())
      stop = WebRequestStop::Aborted;
    else if (!responded && over(sent, transfer.responseTimeoutMs))
      stop = WebRequestStop::ResponseTimeout;
    else if (over(lastActivity, transfer.inactivityTimeoutMs))
      stop = WebRequestStop::InactivityTimeout;
    return stop != WebRequestStop::None;
  }
};

// Before every connection, those of redirects too: curl has already moved its
// effective address to the hop, so a hop the code rule refuses is never connected.
curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& context = *static_cast<CurlContext*>(user);
  if (context.transfer.trustedHopsOnly) {
    char* effective = nullptr;
    curl_easy_getinfo(context.curl, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string hop = effective ? effective : "";
    if (std::string why = UrlTrust::Check(hop); !why.empty()) {
      context.refusedHop = "Redirect refused (" + why + "; only " + UrlTrust::kRule + "): " + hop;
      // Curl reports this as a failed connection; refusedHop keeps the real reason for RunHttp.
      return CURL_SOCKET_BAD;
    }
  }
  // SOCK_CLOEXEC keeps the socket from leaking into a program the process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Takes one piece of the body. Returning anything but the piece's size ends the transfer, except
// the pause value: curl then keeps the whole piece and offers it again, so nothing may be counted
// before that point.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& c = *static_cast<CurlContext*>(user);
  size_t bytes = size * count;
  c.lastActivity = Clock::now();
  if (!c.StartHandler()) return CURL_WRITEFUNC_ERROR;
  if (int64_t limit = c.transfer.maxReceiveBytesPerSecond; limit > 0 && !c.resuming) {
    // Each piece waits until the bytes before it fit the average.
    auto due = c.sent + std::chrono::nanoseconds(static_cast<int64_t>(
                            static_cast<double>(c.accepted) * 1e9 / static_cast<double>(limit)));
    // With a limit of 1000 bytes per second and 500 accepted, the next piece is due 0.5 s after
    // sent; one arriving at 0.2 s is held for 0.3 s. The first piece has 0 bytes before it and
    // passes at once.
    if (c.lastActivity < due) {
      c.paused = true;
      c.resumeAt = due;
      return CURL_WRITEFUNC_PAUSE;
    }
  }
  // Cleared after one piece, so the next one is measured against the average again.
  c.resuming = false;
  // Checked before the handler sees the piece, so it never holds a byte past the bound.
  if (c.overBound = c.transfer.OverBound(c.transfer.downloaded + bytes); !c.overBound.empty()) {
    c.handlerFailed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  c.accepted += bytes;
  if (!c.transfer.handler->Receive(reinterpret_cast<const uint8_t*>(data), bytes, c.handlerError)) {
    c.handlerFailed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // Added only after the handler took the piece, so the count shown never includes refused bytes.
  c.transfer.downloaded += bytes;
  return bytes;
}

// Curl calls this once per header line, for each response in a redirect chain. A return value
// other than the line's size fails the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& c = *static_cast<CurlContext*>(user);
  size_t bytes = size * count;
  c.lastActivity = Clock::now();
  std::string line = Trim(std::string(data, bytes));
  if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect or a 100 Continue)
    c.statusLine = line;
    // Headers of the previous response must not mix with those of the new one.
    c.headers.clear();
  } else if (line.empty() && !c.statusLine.empty() && !c.started) {
    // The end of a response's headers: the final one unless curl goes on (1xx, a redirect).
    long code = 0;
    curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &code);
    // A 302 with a Location header is followed and so is not final; a 304 without one is.
    bool redirect = code >= 300 && code < 400 && c.headers.count("location");
    if (code >= 200 && !redirect) {
      c.responded = true;
      if (!c.StartHandler()) return 0;
    }
  } else if (size_t colon = line.find(':'); colon != std::string::npos && colon > 0 && !c.started) {
    // Splits at the first colon, so a value with colons of its own, such as an address, stays
    // whole.
    std::string name = Lower(Trim(line.substr(0, colon))), value = Trim(line.substr(colon + 1));
    // emplace leaves an existing entry alone and says so through fresh: "Vary: A" followed by
    // "Vary: B" gives "A, B".
    auto [it, fresh] = c.headers.emplace(name, value);
    if (!fresh) it->second += ", " + value;
  }
  return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& c = *static_cast<CurlContext*>(user);
  // A nonzero answer makes curl stop with CURLE_ABORTED_BY_CALLBACK, the code Perform uses too, so
  // RunHttp handles both ways of stopping alike.
  if (c.Overdue()) return 1;
  // total is 0 while the length is unknown, and progress then stays put; 50 of 200 bytes give
  // 0.25.
  if (total > 0) c.transfer.progress.store(std::min(1.0f, static_cast<float>(now) / static_cast<float>(total)));
  return 0;
}

// Runs one easy handle to its end; a multi handle lets the wait be cut short for
// aborts and time-outs that the progress callback is not called for.
CURLcode Perform(CURL* curl, CurlContext& context) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  curl_multi_add_handle(multi, curl);
  CURLcode code = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
    if (running == 0) {
      int queued = 0;
      // The transfer's own result arrives as a message; curl_multi_perform's return value covers
      // only the multi handle.
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued))
        if (msg->msg == CURLMSG_DONE) code = msg->data.result;
      break;
    }
    if (context.Overdue()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // The longest wait, in milliseconds, before aborts and time-outs are looked at again.
    int waitMs = 50;
    if (context.paused) {
      auto now = Clock::now();
      if (now >= context.resumeAt) {
        // Both flags must be set before curl_easy_pause, which may call OnBody with the held piece
        // before it returns; OnBody would otherwise see the old state.
        context.paused = false;
        context.resuming = true;
        curl_easy_pause(curl, CURLPAUSE_CONT);  // hands the held piece over again
        continue;
      }
      // The cast cuts off fractions, so 1 is added: 0.4 ms left becomes 1 instead of 0, which
      // would poll without waiting, and 12.7 ms becomes 13.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(context.resumeAt - now).count() + 1;
      waitMs = static_cast<int>(std::min<int64_t>(waitMs, left));
    }
    curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }
  // The easy handle has to leave the multi handle before either is cleaned up; RunHttp still reads
  // its status code afterwards.
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return code;
}

}  // namespace

// Two sources count: the request's abort flag and the job system's own stop.
bool WebTransfer::Stopped(const std::stop_token& stop) const { return aborted.load() || stop.stop_requested(); }

// Sleeps in steps of at most 10 ms so that an abort is noticed quickly. A delay of 0 skips the
// loop and leaves just the last check.
bool WebTransfer::WaitToStart(const std::stop_token& stop) const {
  const auto end = Clock::now() + std::chrono::milliseconds(startDelayMs);
  while (Clock::now() < end) {
    if (Stopped(stop)) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - Clock::now()));
  }
  return !Stopped(stop);
}

std::string WebTransfer::OverBound(uint64_t bytes) const {
  // Reaching the bound is allowed: with 100 bytes allowed, 100 pass and 101 are refused. A bound
  // of 0 refuses nothing.
  if (maxBodyBytes <= 0 || bytes <= static_cast<uint64_t>(maxBodyBytes)) return {};
  return "The body passes the " + Format::Int(maxBodyBytes) + " bytes allowed";
}

// Tells the handler first, then records why. Response code and headers already in outcome stay, so
// a failed request can still show them.
void WebTransfer::Fail(Result result, std::string error, WebRequestStop stop) {
  handler->Fail();
  outcome.result = result;
  outcome.error = std::move(error);
  outcome.stop = stop;
}

void WebTransfer::Run(const std::stop_token& stop) {
  if (Stopped(stop) || !WaitToStart(stop))  // aborted before its worker began, or while it waited
    Fail(Result::ConnectionError, StopText(WebRequestStop::Aborted), WebRequestStop::Aborted);
  else if (StartsWith(url, "http://") || StartsWith(url, "https://"))
    RunHttp(stop);
  else if (StartsWith(url, "file://"))
    RunFile(PathOfFileUrl(url), stop);
  else if (url.find("://") != std::string::npos)
    Fail(Result::ConnectionError, "Unsupported protocol");
  else
    RunFile(url, stop);
  // Reached from each branch above, so the handler hears of failures too, still on the worker and
  // before Publish.
  handler->Complete(outcome);
}

void WebTransfer::RunHttp(const std::stop_token& stop) {
  // Held by pointer so that it can be given back before the function ends.
  auto slot = std::make_unique<ServerConnections::Slot>();
  // The wait for a free slot can be long, so it watches the same stop conditions as the transfer.
  if (!slot->Acquire(url, [this, &stop] { return Stopped(stop); })) {
    Fail(Result::ConnectionError, StopText(WebRequestStop::Aborted), WebRequestStop::Aborted);
    return;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    Fail(Result::ConnectionError, "Cannot start a transfer");
    return;
  }
  CurlContext context(*this, stop, curl);
  char detail[CURL_ERROR_SIZE] = "";
  curl_slist* list = nullptr;
  for (auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
  list = curl_slist_append(list, "Expect:");  // no wait for a 100 Continue before a body

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its time-outs, which do not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Only web schemes, also after a redirect: a server must not make us read local files.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, httpsRedirectsOnly ? "https" : "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, std::max(0L, redirectLimit));
  if (timeout > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  // Under a speed limit, pieces of a tenth of a second keep the average close to it.
  long buffer = kReceiveBuffer;
  if (maxReceiveBytesPerSecond > 0)
    buffer = static_cast<long>(std::clamp<int64_t>(maxReceiveBytesPerSecond / 10, 1024, kReceiveBuffer));
  // Can only make pieces smaller. A limit of 50000 bytes per second gives 5000; a
  // receiveBufferBytes of 2000 then lowers that to 2000, while 9000 would leave it at 5000. The
  // lower end of 1024 never exceeds buffer, as clamp requires.
  if (receiveBufferBytes > 0) buffer = static_cast<long>(std::clamp<int64_t>(receiveBufferBytes, 1024, buffer));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, buffer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &context);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
  // Curl leaves OnProgress uncalled unless this is switched to 0.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    // Changes only the verb sent; the body options below decide whether a body goes with it. A
    // body set on a GET or HEAD is not sent.
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !body.empty()) {
      // The explicit size keeps a body with zero bytes from being cut at the first one. Curl does
      // not copy the data, so body must stay unchanged until Perform returns.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }
  }

  CURLcode code = Perform(curl, context);
  slot.reset();  // the connection is done with; what follows is our own work
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.responseCode);
  outcome.headers = context.headers;
  outcome.responded = context.responded;
  // An exceeded bound is tested before code, because curl reports it merely as a failed write.
  // With a status of 400 or more the next branch takes over, so a 404 with too long a page stays a
  // ProtocolError.
  if (!context.overBound.empty() && outcome.responseCode < 400) {
    Fail(Result::DataProcessingError, context.overBound, WebRequestStop::BodyTooLarge);
  } else if ((code == CURLE_OK || !context.overBound.empty()) && outcome.responseCode >= 400) {
    context.StartHandler();
    Fail(Result::ProtocolError,
         context.statusLine.empty() ? "HTTP " + Format::Int(outcome.responseCode) : context.statusLine);
  } else if (code == CURLE_OK) {
    std::string error;
    // Returns the earlier verdict if the handler was already started, and otherwise starts it now,
    // so that Finish never comes before ReceiveResponse.
    if (!context.StartHandler())
      Fail(Result::DataProcessingError, context.handlerError);
    else if (!handler->Finish(error))
      Fail(Result::DataProcessingError, error);
    else {
      outcome.result = Result::Success;
      // Needed when the length was unknown and OnProgress never moved the value.
      progress.store(1.0f);
    }
  } else if (context.handlerFailed) {
    // Must precede the tests of code: a refusal by the handler reaches curl as a write error,
    // whose text would hide the handler's own message.
    Fail(Result::DataProcessingError, context.handlerError);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    Fail(Result::ConnectionError, StopText(context.stop), context.stop);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    Fail(Result::ConnectionError, StopText(WebRequestStop::Timeout), WebRequestStop::Timeout);
  } else if (!context.refusedHop.empty()) {
    Fail(Result::ConnectionError, context.refusedHop);
  } else {
    Fail(Result::ConnectionError, CurlErrorText(code, detail));
  }
  // Curl uses the list without copying it, so it is freed only after the transfer has ended.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
}

// A local file reads like a download: in pieces, with progress and abort. It answers
// 200 when read, and ConnectionError with response code 0 when it cannot be opened.
void WebTransfer::RunFile(const std::string& path, const std::stop_token& stop) {
  std::error_code ec;
  std::ifstream in;
  // Directories and other special files are left unopened and end in the error below; ec takes the
  // failure instead of an exception.
  if (fs::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  uint64_t size = in ? fs::file_size(path, ec) : 0;
  if (!in || ec) {
    Fail(Result::ConnectionError, "Cannot open file \"" + path + "\"");
    return;
  }
  outcome.responseCode = 200;
  outcome.responded = true;
  // Judged by the size on disk before the handler hears of the file, as a declared Content-Length
  // is for http.
  std::string error = OverBound(size);
  if (!error.empty()) {
    Fail(Result::DataProcessingError, error, WebRequestStop::BodyTooLarge);
    return;
  }
  if (!handler->ReceiveResponse(200, static_cast<int64_t>(size), {}, error)) {
    Fail(Result::DataProcessingError, error);
    return;
  }
  std::vector<uint8_t> chunk(kFileChunk);
  uint64_t read = 0;
  while (in) {
    if (Stopped(stop)) {
      Fail(Result::ConnectionError, StopText(WebRequestStop::Aborted), WebRequestStop::Aborted);
      return;
    }
    in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and puts the stream in a failed state, yet its bytes
    // count: a file of 100000 bytes gives 65536, then 34464, and then the loop ends.
    size_t n = static_cast<size_t>(in.gcount());
    // Met when the size is an exact multiple of the chunk, or 0: the stream still looks good, but
    // nothing is left.
    if (n == 0) break;
    // A file that grows while it is read.
    if (error = OverBound(read + n); !error.empty()) {
      Fail(Result::DataProcessingError, error, WebRequestStop::BodyTooLarge);
      return;
    }
    if (!handler->Receive(chunk.data(), n, error)) {
      Fail(Result::DataProcessingError, error);
      return;
    }
    read += n;
    downloaded.store(read);
    // Skipped for an empty file to avoid dividing by 0; min holds the value at 1 if the file has
    // grown.
    if (size > 0) progress.store(std::min(1.0f, static_cast<float>(read) / static_cast<float>(size)));
  }
  // End of file also sets the fail bit, so only bad() tells a real read error from a normal end.
  if (in.bad()) {
    Fail(Result::ConnectionError, "Cannot read file \"" + path + "\"");
    return;
  }
  if (!handler->Finish(error)) {
    Fail(Result::DataProcessingError, error);
    return;
  }
  outcome.result = Result::Success;
  progress.store(1.0f);
}

// Makes the outcome visible to the request. Call it once, after Run has ended, since it moves
// outcome away.
void WebTransfer::Publish() {
  // A request nobody holds any more must not leave a package loaded behind it.
  if (outcome.result == Result::Success && !orphaned.load()) {
    std::string error;
    // Delivery can still fail, which turns a successful download into a DataProcessingError.
    if (!handler->Deliver(error)) {
      outcome.result = Result::DataProcessingError;
      outcome.error = error;
    }
  }
  shown = std::move(outcome);
  // Set last, because the request's getters read shown as soon as done is true.
  done = true;
}

}  // namespace Engine
