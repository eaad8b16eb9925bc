#include "tests/support/TestHttpServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Format.h"

namespace ArboTest {
namespace {

struct Rule {
  int status = 0;
  int stallMs = 0;
  size_t cutAfter = SIZE_MAX;
  size_t declaredLength = SIZE_MAX;
  bool chunked = false;
  std::string redirectTo;
};

std::string HttpDate(time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

time_t ParseHttpDate(const std::string& text) {
  std::tm tm{};
  if (!strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm)) return -1;
  return timegm(&tm);
}

}  // namespace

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

  template <class F>
  void Change(const std::string& path, F change) {
    std::lock_guard<std::mutex> lock(mutex);
    change(rules[path]);
  }

  Rule Seen(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(mutex);
    ++counts[req.path];
    lastHeaders[req.path] = req.headers;
    auto it = rules.find(req.path);
    return it == rules.end() ? Rule() : it->second;
  }

  // Sleeps in slices so that a stop or a client that went away ends the wait.
  bool Wait(int ms, httplib::DataSink& sink) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (stopping.load() || !sink.is_writable()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  void ServeFile(const httplib::Request& req, httplib::Response& res, const Rule& rule) {
    std::filesystem::path file = root / req.path.substr(1);
    struct stat st {};
    if (req.path.find("..") != std::string::npos || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      return;
    }
    res.set_header("Last-Modified", HttpDate(st.st_mtime));
    if (req.has_header("If-Modified-Since")) {
      time_t since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
      if (since != -1 && st.st_mtime <= since) {
        res.status = 304;
        return;
      }
    }
    auto body = std::make_shared<std::string>();
    {
      std::ifstream in(file, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      *body = ss.str();
    }
    const std::string type = "application/octet-stream";
    if (rule.chunked) {
      res.set_chunked_content_provider(type, [this, body, rule](size_t offset, httplib::DataSink& sink) {
        if (offset == 0 && rule.stallMs > 0 && !Wait(rule.stallMs, sink)) return false;
        size_t end = std::min(body->size(), rule.cutAfter);
        if (offset >= end) {
          if (end < body->size()) return false;
          sink.done();
          return true;
        }
        size_t n = std::min<size_t>(end - offset, 4096);
        return sink.write(body->data() + offset, n);
      });
      return;
    }
    if (rule.stallMs == 0 && rule.cutAfter == SIZE_MAX && rule.declaredLength == SIZE_MAX) {
      res.set_content(*body, type);  // the library applies a Range itself
      return;
    }
    size_t declared = rule.declaredLength == SIZE_MAX ? body->size() : rule.declaredLength;
    auto stalled = std::make_shared<bool>(false);
    res.set_content_provider(declared, type, [this, body, rule, stalled](size_t offset, size_t length, httplib::DataSink& sink) {
      if (!*stalled && rule.stallMs > 0) {
        *stalled = true;
        if (!Wait(rule.stallMs, sink)) return false;
      }
      size_t end = std::min(body->size(), rule.cutAfter);
      if (offset >= end) return false;  // closes the connection mid-body
      size_t n = std::min({length, end - offset, size_t{4096}});
      return sink.write(body->data() + offset, n);
    });
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    Rule rule = Seen(req);
    if (!rule.redirectTo.empty()) {
      res.status = 302;
      res.set_header("Location", "http://127.0.0.1:" + Engine::Format::Int(port) + rule.redirectTo);
      return;
    }
    if (rule.status != 0) {
      res.status = rule.status;
      res.set_content("status " + Engine::Format::Int(rule.status), "text/plain");
      return;
    }
    ServeFile(req, res, rule);
  }
};

TestHttpServer::TestHttpServer(std::filesystem::path root) : mImpl(std::make_unique<Impl>()) {
  Impl& impl = *mImpl;
  impl.root = std::move(root);
  impl.server.set_keep_alive_timeout(1);
  impl.server.Get(".*", [&impl](const httplib::Request& req, httplib::Response& res) { impl.Handle(req, res); });
  impl.server.Post(".*", [&impl](const httplib::Request& req, httplib::Response& res) {
    impl.Seen(req);
    res.set_content(req.body, "application/octet-stream");
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("the test server cannot bind a port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpServer::~TestHttpServer() {
  mImpl->stopping.store(true);
  mImpl->server.stop();
  if (mImpl->thread.joinable()) mImpl->thread.join();
}

int TestHttpServer::port() const { return mImpl->port; }

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + Engine::Format::Int(mImpl->port) + path;
}

void TestHttpServer::Fail(const std::string& path, int status) {
  mImpl->Change(path, [status](Rule& r) { r.status = status; });
}
void TestHttpServer::Stall(const std::string& path, int milliseconds) {
  mImpl->Change(path, [milliseconds](Rule& r) { r.stallMs = milliseconds; });
}
void TestHttpServer::CutAfter(const std::string& path, size_t bytes) {
  mImpl->Change(path, [bytes](Rule& r) { r.cutAfter = bytes; });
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

void TestHttpServer::Reset(const std::string& path) {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  mImpl->rules.erase(path);
}

int TestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->counts.find(path);
  return it == mImpl->counts.end() ? 0 : it->second;
}

std::string TestHttpServer::LastRequestHeader(const std::string& path, const std::string& name) const {
  std::lock_guard<std::mutex> lock(mImpl->mutex);
  auto it = mImpl->lastHeaders.find(path);
  if (it == mImpl->lastHeaders.end()) return "";
  auto h = it->second.find(name);  // the library compares names without case
  return h == it->second.end() ? "" : h->second;
}

}  // namespace ArboTest
