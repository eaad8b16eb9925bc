/*
 * Serves files of a folder over local HTTP and spoils the answers as the test asks: failures,
 * stalls, cuts, wrong lengths, slow links, redirects. The test's calls edit a rule per path; each
 * request is recorded, takes its own copy of the rule and is answered by a script if there is one,
 * then by the rule, then from the file. File bodies are streamed piece by piece through one
 * provider, which is where stalls, cuts and speed take effect. One mutex guards what the test and
 * the server's threads share.
 */
#include "tests/support/TestHttpServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <optional>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Format.h"
#include "engine/net/HttpDate.h"

namespace ArboTest {
namespace {

// The faults of one path, each off by default. The sizes use SIZE_MAX for off because 0 has a
// meaning, such as a cut before the first byte.
struct Rule {
  int status = 0;
  int failTimes = -1;  // requests the status still applies to; -1: all
  int cutTimes = -1;   // answers cutAfter still applies to; -1: all
  bool noETag = false;
  size_t slowBytesPerSecond = 0;
  // Negative rather than 0 for unset, so that a path can be given rate 0 to leave it out of the
  // server-wide cuts.
  double cutRate = -1;  // -1: the server's
  uint32_t cutSeed = 0;
  // Filled in by Seen in the request's copy; the stored rule keeps -1.
  double cutAt = -1;    // this request's cut, as a fraction of its body; -1: none
  int stallMs = 0;
  size_t stallAt = 0;
  int delayMs = 0;
  size_t cutAfter = SIZE_MAX;
  size_t declaredLength = SIZE_MAX;
  size_t shortRange = SIZE_MAX;
  bool chunked = false;
  std::string redirectTo;
};

constexpr size_t kPiece = 64 * 1024;

// The start of "bytes=<start>-..."; false for anything else.
bool RangeStart(const std::string& header, size_t& start) {
  if (header.rfind("bytes=", 0) != 0) return false;
  long long value = 0;
  // The search starts after the 6 characters of "bytes=": in "bytes=100-199" the dash is at 9 and
  // the text between is "100". The end of the range is not read.
  size_t dash = header.find('-', 6);
  if (dash == std::string::npos || !Engine::Format::TryParseInt(header.substr(6, dash - 6), value) || value < 0)
    return false;
  start = static_cast<size_t>(value);
  return true;
}

// Strong: another size or another modification time, to the nanosecond, is another file.
std::string ETagOf(const struct stat& st) {
  // For example, a file of 10 bytes changed at 2 s and 5 ns gets "10-2000000005", quotes included.
  const auto ns = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  return "\"" + Engine::Format::UInt(static_cast<uint64_t>(st.st_size)) + "-" + Engine::Format::UInt(ns) + "\"";
}

// Whether the n-th request of a path is cut, and where (a fraction of its body).
double CutDraw(double rate, uint32_t seed, const std::string& path, int n) {
  // The draw depends only on seed, path and request number, so the same requests are cut at the
  // same places however paths interleave. The hash goes in as two halves because seed_seq keeps 32
  // bits of each value.
  const size_t h = std::hash<std::string>{}(path);
  std::seed_seq seq{seed, static_cast<uint32_t>(h), static_cast<uint32_t>(h >> 32), static_cast<uint32_t>(n)};
  std::mt19937 random(seq);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Draws lie in [0, 1), so rate 1 cuts each request and rate 0 none. With rate 0.3, draws of 0.2
  // and 0.6 cut at 60% of the body.
  const double draw = unit(random), at = unit(random);
  return draw < rate ? at : -1;
}


}  // namespace

// State shared by the test and the server's threads. root and port are set before the thread
// starts and read without the lock; stopping is atomic because Wait polls it.
struct TestHttpServer::Impl {
  std::filesystem::path root;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::map<std::string, Rule> rules;
  std::map<std::string, int> counts;
  std::map<std::string, httplib::Headers> lastHeaders;
  std::map<std::string, std::vector<httplib::Headers>> allHeaders;
  std::map<std::string, uint64_t> bytesSent;
  std::map<std::string, std::vector<std::string>> bodies;
  std::map<std::string, std::vector<TestHttpServer::Reply>> scripts;
  std::map<std::string, size_t> scriptCalls;
  double cutRate = 0;
  uint32_t cutSeed = 0;
  int cuts = 0;

  template <class F>
  void Change(const std::string& path, F change) {
    // A path without a rule gets a default one here, so calls for the same path add up: Fail and
    // Delay can both hold.
    std::lock_guard<std::mutex> lock(mutex);
    change(rules[path]);
  }

  // The rule as it applies to this request.
  Rule Seen(const httplib::Request& req) {
    // One lock over recording, counting down and copying, so that two requests at once cannot both
    // take the last failure.
    std::lock_guard<std::mutex> lock(mutex);
    const int n = ++counts[req.path];
    lastHeaders[req.path] = req.headers;
    allHeaders[req.path].push_back(req.headers);
    bodies[req.path].push_back(req.body);
    auto it = rules.find(req.path);
    Rule rule = it == rules.end() ? Rule() : it->second;
    // With 503 for 2 times, the first two requests keep 503 in their copy and take the stored
    // count to 1 and 0; the third finds 0 and clears the status in its copy. -1 meets neither
    // branch and lasts.
    if (rule.status != 0 && rule.failTimes == 0)
      rule.status = 0;
    else if (rule.status != 0 && rule.failTimes > 0)
      --it->second.failTimes;
    // The same countdown for cuts. It runs for each request of the path while times remain, even
    // one that a script or a status answers without a file.
    if (rule.cutAfter != SIZE_MAX && rule.cutTimes == 0)
      rule.cutAfter = SIZE_MAX;
    else if (rule.cutAfter != SIZE_MAX && rule.cutTimes > 0)
      --it->second.cutTimes;
    // A path's own rate comes with its own seed; otherwise both are the server's.
    const double rate = rule.cutRate >= 0 ? rule.cutRate : cutRate;
    if (rate > 0) rule.cutAt = CutDraw(rate, rule.cutRate >= 0 ? rule.cutSeed : cutSeed, req.path, n);
    return rule;
  }

  // Sleeps in slices so that a stop or a client that went away ends the wait.
  bool Wait(int ms, httplib::DataSink* sink) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      // The sink is null when no body has begun, as in a Delay; then only a stop ends the wait
      // early.
      if (stopping.load() || (sink && !sink->is_writable())) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Streams the file from disk, so that a large one costs no memory and no copy.
  struct Body {
    // Progress of one answer. The library calls the provider again and again, so the open file and
    // what has been sent must live between calls.
    std::ifstream in;
    std::vector<char> piece = std::vector<char>(kPiece);
    bool stalled = false;
    std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
    size_t sent = 0;  // by this answer
  };

  void Count(const std::string& path, int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    // A negative count wraps on the cast and the sum wraps back: 100 plus -40 gives 60.
    bytesSent[path] += static_cast<uint64_t>(bytes);
  }

  // Writes up to n bytes of the file from offset; false when the client went away.
  bool Send(Body& body, const std::string& path, size_t offset, size_t n, httplib::DataSink& sink) {
    // A read that reached the end leaves the stream failed, and a seek on a failed stream does
    // nothing.
    body.in.clear();
    body.in.seekg(static_cast<std::streamoff>(offset));
    body.in.read(body.piece.data(), static_cast<std::streamsize>(std::min(n, body.piece.size())));
    size_t got = static_cast<size_t>(body.in.gcount());
    if (got == 0) return false;
    // Counted before the write: the client may have it all before the write returns.
    Count(path, static_cast<int64_t>(got));
    body.sent += got;
    if (sink.write(body.piece.data(), got)) return true;
    // The write failed, so the bytes counted above are taken back.
    Count(path, -static_cast<int64_t>(got));
    return false;
  }

  // The provider of a body of the file between offsets, with the rule's stall and cut.
  bool Provide(Body& body, const Rule& rule, const std::string& path, size_t offset, size_t length, size_t size,
               httplib::DataSink& sink) {
    // Stalls once per answer. A resumed download that begins past stallAt stalls before its first
    // byte.
    if (!body.stalled && rule.stallMs > 0 && offset >= rule.stallAt) {
      body.stalled = true;
      if (!Wait(rule.stallMs, &sink)) return false;
    }
    // The cut is an offset in the file, not in the answer: after a cut at 100, a request resumed
    // from 100 gets no body until the rule is lifted or runs out.
    size_t end = std::min(size, rule.cutAfter);
    if (offset >= end) return false;  // closes the connection mid-body
    // Up to the stall point first, so that the stall comes exactly there.
    size_t limit = !body.stalled && rule.stallMs > 0 && rule.stallAt > offset ? rule.stallAt - offset : length;
    if (const size_t rate = rule.slowBytesPerSecond; rate > 0) {
      // The next piece waits until the bytes before it fit the rate.
      const auto due = body.begin + std::chrono::microseconds(static_cast<int64_t>(body.sent * 1000000ull / rate));
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
      if (wait.count() > 0 && !Wait(static_cast<int>(wait.count()), &sink)) return false;
      // Pieces of a twentieth of a second, 5000 bytes at 100000 a second, keep the flow even; the
      // minimum of 1 keeps rates under 20 moving.
      limit = std::min(limit, std::max<size_t>(1, rate / 20));
    }
    // May send less than length; the library then asks again from the new offset.
    return Send(body, path, offset, std::min({length, end - offset, limit}), sink);
  }

  // The rule comes by value because a drawn cut is worked into its cutAfter. The checks go from
  // answers without a body to the ones that stream.
  void ServeFile(const httplib::Request& req, httplib::Response& res, Rule rule) {
    // The leading slash is dropped because joining an absolute path would replace root.
    std::filesystem::path file = root / req.path.substr(1);
    struct stat st {};
    if (req.path.find("..") != std::string::npos || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      return;
    }
    const std::string lastModified = Engine::HttpDate::Format(st.st_mtime);
    const std::string etag = rule.noETag ? "" : ETagOf(st);
    // Set before the 304 below, so that it carries the validators too.
    res.set_header("Last-Modified", lastModified);
    if (!etag.empty()) res.set_header("ETag", etag);
    if (req.has_header("If-Modified-Since") &&
        Engine::HttpDate::NotModifiedSince(st.st_mtime, req.get_header_value("If-Modified-Since"))) {
      res.status = 304;
      return;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    size_t start = 0;
    bool ranged = RangeStart(req.get_header_value("Range"), start);
    if (ranged && req.has_header("If-Range")) {
      // A strong comparison: a weak tag or another date is another file, sent whole.
      const std::string validator = req.get_header_value("If-Range");
      // A quoted validator is compared with the tag, anything else with the date as text. Under
      // NoETag a quoted one does not match, so the file goes out whole.
      const bool same = validator.rfind("\"", 0) == 0 ? !etag.empty() && validator == etag : validator == lastModified;
      if (!same) {
        // The library applies the ranges after the handler returns; with the list empty it sends
        // the whole body.
        const_cast<httplib::Request&>(req).ranges.clear();
        ranged = false;
        start = 0;
      }
    }
    // Shared, because the provider is stored in a std::function, which needs a copyable closure,
    // and a file stream cannot be copied.
    auto body = std::make_shared<Body>();
    body->in.open(file, std::ios::binary);
    const std::string type = "application/octet-stream";
    const std::string path = req.path;
    // The fraction counts from where the answer begins: size 1000, start 400 and 0.5 cut at 400 +
    // 300 = 700. A start past the end is left out, as size - from would wrap. Answers that ended
    // above are not counted as cuts.
    if (rule.cutAt >= 0 && (!ranged || start < size)) {
      const size_t from = ranged ? start : 0;
      rule.cutAfter = std::min(rule.cutAfter, from + static_cast<size_t>(rule.cutAt * static_cast<double>(size - from)));
      std::lock_guard<std::mutex> lock(mutex);
      ++cuts;
    }
    if (rule.chunked) {
      res.set_chunked_content_provider(type, [this, body, rule, path, size](size_t offset, httplib::DataSink& sink) {
        // No length is announced, so the provider itself ends the body. Of 1000 bytes cut at 600,
        // offset 600 returns false and breaks the connection; uncut, offset 1000 calls done() and
        // ends properly.
        if (offset >= std::min(size, rule.cutAfter)) {
          if (offset < size) return false;
          sink.done();
          return true;
        }
        return Provide(*body, rule, path, offset, size - offset, size, sink);
      });
      return;
    }
    // An empty file is let through, though any start is at or past its end.
    if (ranged && start >= size && size > 0) {
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 416;  // as servers answer a range that begins past the end
      res.set_header("Content-Range", "bytes */" + Engine::Format::UInt(size));
      return;
    }
    if (rule.shortRange != SIZE_MAX && ranged && start < size) {
      // Never past the end of the file: size 1000, start 900 and a limit of 500 give 100 bytes,
      // announced as "bytes 900-999/1000".
      size_t n = std::min(rule.shortRange, size - start);
      // The answer is made here; the library must not apply the range a second time.
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = 206;
      res.set_header("Content-Range", "bytes " + Engine::Format::UInt(start) + "-" +
                                          Engine::Format::UInt(start + n - 1) + "/" + Engine::Format::UInt(size));
      res.set_content_provider(n, type, [this, body, rule, path, start, size](size_t offset, size_t length,
                                                                             httplib::DataSink& sink) {
        // Offsets here count from the start of this answer, so start is added to get the place in
        // the file.
        return Provide(*body, rule, path, start + offset, length, size, sink);
      });
      return;
    }
    // The library applies a Range to the provider itself (offsets from the file's start).
    size_t declared = rule.declaredLength == SIZE_MAX ? size : rule.declaredLength;
    // A declared length over the file's size makes the provider fail at the end of the file, and
    // the connection closes early; a smaller one ends the body before the file does.
    res.set_content_provider(declared, type, [this, body, rule, path, size](size_t offset, size_t length,
                                                                          httplib::DataSink& sink) {
      return Provide(*body, rule, path, offset, length, size, sink);
    });
  }

  // The path's next scripted answer; false when the path has no script.
  bool Scripted(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = scripts.find(req.path);
    if (it == scripts.end() || it->second.empty()) return false;
    size_t& n = scriptCalls[req.path];
    // The last reply repeats: with two replies, calls 0, 1 and 2 get the first, the second and the
    // second. The check for an empty list above keeps size() - 1 from wrapping.
    const TestHttpServer::Reply& reply = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    const_cast<httplib::Request&>(req).ranges.clear();
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
    return true;
  }

  // POST: the body back, or the path's Fail status; its Stall comes before the body.
  void Echo(const httplib::Request& req, httplib::Response& res) {
    // Seen comes first, so scripted and failed requests are recorded too. Delay and Redirect have
    // no effect on a POST.
    Rule rule = Seen(req);
    if (Scripted(req, res)) return;
    if (rule.status != 0) {
      res.status = rule.status;
      res.set_content("status " + Engine::Format::Int(rule.status), "text/plain");
      return;
    }
    if (rule.stallMs == 0) {
      res.set_content(req.body, "application/octet-stream");
      return;
    }
    // The provider runs after this handler has returned, so it holds a copy of the body of its
    // own.
    auto body = std::make_shared<std::string>(req.body);
    res.set_content_provider(body->size(), "application/octet-stream",
                             [this, body, rule](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Offset 0 is the first call, so the wait comes once, before any
                               // byte.
                               if (offset == 0 && !Wait(rule.stallMs, &sink)) return false;
                               return sink.write(body->data() + offset, length);
                             });
  }

  // The order decides which setting wins: a script over everything, then the delay, which goes
  // before a redirect, a status or a file, then redirect over status and status over the file.
  void Handle(const httplib::Request& req, httplib::Response& res) {
    Rule rule = Seen(req);
    if (Scripted(req, res)) return;
    if (rule.delayMs > 0 && !Wait(rule.delayMs, nullptr)) return;
    if (!rule.redirectTo.empty()) {
      res.status = 302;
      // A target with "://" is sent as it is; a path is completed with this server's address and
      // port.
      const bool absolute = rule.redirectTo.find("://") != std::string::npos;
      res.set_header("Location", absolute ? rule.redirectTo
                                          : "http://127.0.0.1:" + Engine::Format::Int(port) + rule.redirectTo);
      return;
    }
    if (rule.status != 0) {
      // The status as told, also to a Range request (the library would answer 416).
      const_cast<httplib::Request&>(req).ranges.clear();
      res.status = rule.status;
      res.set_content("status " + Engine::Format::Int(rule.status), "text/plain");
      return;
    }
    ServeFile(req, res, rule);
  }
};

TestHttpServer::TestHttpServer(std::filesystem::path root) : mImpl(std::make_unique<Impl>()) {
  // The handlers and the thread hold a reference to the Impl on the heap, which stays in place as
  // long as mImpl owns it.
  Impl& impl = *mImpl;
  impl.root = std::move(root);
  // An idle connection that a client keeps open holds a worker for at most a second, which also
  // bounds how long it can delay the shutdown.
  impl.server.set_keep_alive_timeout(1);
  impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.Handle(req, res); });
  impl.server.Post(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.Echo(req, res); });
  // The port is taken before the thread starts, so that Url works as soon as the constructor
  // returns and a failure throws here.
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("the test server cannot bind a port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  // Set before stop(), so that answers in a stall or delay leave Wait within about 5 ms; otherwise
  // the join would last as long as they do.
  mImpl->stopping.store(true);
  mImpl->server.stop();
  if (mImpl->thread.joinable()) mImpl->thread.join();
}

int TestHttpServer::port() const { return mImpl->port; }

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + Engine::Format::Int(mImpl->port) + path;
}

// Replaces an earlier status and its countdown for the path; times of -1 lasts until Reset.
void TestHttpServer::Fail(const std::string& path, int status, int times) {
  mImpl->Change(path, [status, times](Rule& r) {
    r.status = status;
    r.failTimes = times;
  });
}
void TestHttpServer::Stall(const std::string& path, int milliseconds, size_t atOffset) {
  mImpl->Change(path, [milliseconds, atOffset](Rule& r) {
    r.stallMs = milliseconds;
    r.stallAt = atOffset;
  });
}
void TestHttpServer::Delay(const std::string& path, int milliseconds) {
  mImpl->Change(path, [milliseconds](Rule& r) { r.delayMs = milliseconds; });
}
void TestHttpServer::ShortRange(const std::string& path, size_t bytes) {
  mImpl->Change(path, [bytes](Rule& r) { r.shortRange = bytes; });
}
void TestHttpServer::CutAfter(const std::string& path, size_t bytes, int times) {
  mImpl->Change(path, [bytes, times](Rule& r) {
    r.cutAfter = bytes;
    r.cutTimes = times;
  });
}
void TestHttpServer::WrongLength(const std::string& path, size_t declared) {
  mImpl->Change(path, [declared](Rule& r) { r.declaredLength = declared; });
}
void TestHttpServer::Chunked(const std::string& path) {
  mImpl->Change(path, [](Rule& r) { r.chunked = true; });
}
void TestHttpServer::Redirect(const std::string& from, const std::string& to) {
  mImpl->Change(from, [to](Rule& r) { r.redirectTo = to; });
}

void TestHttpServer::NoETag(const std::string& path) {
  mImpl->Change(path, [](Rule& r) { r.noETag = true; });
}
void TestHttpServer::SlowLink(const std::string& path, size_t bytesPerSecond) {
  mImpl->Change(path, [bytesPerSecond](Rule& r) { r.slowBytesPerSecond = bytesPerSecond; });
}
void TestHttpServer::CutRate(const std::string& path, double rate, uint32_t seed) {
  mImpl->Change(path, [rate, seed](Rule& r) {
    r.cutRate = rate;
    r.cutSeed = seed;
  });
}
// For the paths without a rate of their own. It belongs to no rule, so it is set under the lock
// here and not through Change, and Reset leaves it.
void TestHttpServer::CutRate(double rate, uint32_t seed) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  mImpl->cutRate = rate;
  mImpl->cutSeed = seed;
}

void TestHttpServer::Script(const std::string& path, std::vector<Reply> replies) {
  // Starts again at the first reply. An empty list takes the script away, as Scripted then passes
  // the request on.
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  mImpl->scripts[path] = std::move(replies);
  mImpl->scriptCalls[path] = 0;
}

std::vector<std::string> TestHttpServer::RequestBodies(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->bodies.find(path);
  return it == mImpl->bodies.end() ? std::vector<std::string>() : it->second;
}

// Drops only the rule. Counts, recorded requests and the script stay, and the draws for cuts go on
// from the current request number.
void TestHttpServer::Reset(const std::string& path) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  mImpl->rules.erase(path);
}

int TestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->counts.find(path);
  return it == mImpl->counts.end() ? 0 : it->second;
}

// Counts bytes of files only; echoed, scripted and status bodies do not pass through Send.
uint64_t TestHttpServer::BytesSent(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->bytesSent.find(path);
  return it == mImpl->bytesSent.end() ? 0 : it->second;
}

std::string TestHttpServer::LastRequestHeader(const std::string& path, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->lastHeaders.find(path);
  if (it == mImpl->lastHeaders.end()) return "";
  auto h = it->second.find(name);  // the library compares names without case
  return h == it->second.end() ? "" : h->second;
}

std::vector<std::string> TestHttpServer::RequestHeaders(const std::string& path, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  std::vector<std::string> values;
  auto it = mImpl->allHeaders.find(path);
  if (it == mImpl->allHeaders.end()) return values;
  for (const httplib::Headers& headers : it->second) {
    auto h = headers.find(name);
    // A request without the header adds "", so that index i stays the path's i-th request.
    values.push_back(h == headers.end() ? "" : h->second);
  }
  return values;
}

// The tag a request for the file would get now, read from the disk afresh; "" for a missing file
// or under NoETag.
std::string TestHttpServer::ETag(const std::string& path) const {
  struct stat st {};
  if (stat((mImpl->root / path.substr(1)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->rules.find(path);
  return it != mImpl->rules.end() && it->second.noETag ? "" : ETagOf(st);
}

int TestHttpServer::CutCount() const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  return mImpl->cuts;
}

}  // namespace ArboTest
