#include "app/FolderServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/BoundedServer.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/net/HttpDate.h"
#include "framework/files/AppSandbox.h"

namespace fs = std::filesystem;

namespace Arbo {
namespace {

// Body bytes the current worker's content provider has sent; the provider and the
// logger run on the worker that answers the request.
thread_local size_t tProvidedBytes = 0;

// An open file shared by the response's provider calls; closed with the last one.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

struct FolderServer::Impl {
  std::string root;
  BoundedServer server;
  std::thread thread;
  int port = 0;
  std::mutex logLock;
  std::function<void(const std::string&)> log;

  void LogRequest(const httplib::Request& req, const httplib::Response& res) {
    const size_t bytes = req.method == "HEAD" ? 0 : res.body.size() + tProvidedBytes;
    tProvidedBytes = 0;
    if (!log) return;
    const std::string line = req.method + " " + Engine::Log::Quote(req.path) + " " + Engine::Format::Int(res.status) +
                             " " + Engine::Format::UInt(bytes);
    std::lock_guard<std::mutex> hold(logLock);
    log(line);
  }

  void Serve(const httplib::Request& req, httplib::Response& res) {
    tProvidedBytes = 0;
    const std::string relative = req.path.empty() ? std::string() : req.path.substr(1);
    const std::string file = (fs::path(root) / relative).string();
    auto open = std::make_shared<OpenFile>();
    struct stat st {};
    // Opening a FIFO or a device could block the worker, so only a regular file is
    // opened, without blocking in case it was swapped since, and checked again.
    if (relative.find("..") != std::string::npos || !AppSandbox::IsStrictlyInside(file, root) ||
        ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (open->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) < 0 || ::fstat(open->fd, &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
      return;
    }
    res.set_header("Last-Modified", Engine::HttpDate::Format(st.st_mtime));
    if (req.has_header("If-Modified-Since") &&
        Engine::HttpDate::NotModifiedSince(st.st_mtime, req.get_header_value("If-Modified-Since"))) {
      res.status = 304;
      return;
    }
    // The library answers a Range itself from a provider of known length.
    res.set_content_provider(
        static_cast<size_t>(st.st_size), "application/octet-stream",
        [open](size_t offset, size_t length, httplib::DataSink& sink) {
          char buffer[64 * 1024];
          const ssize_t n = ::pread(open->fd, buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
          if (n <= 0 || !sink.write(buffer, static_cast<size_t>(n))) return false;
          tProvidedBytes += static_cast<size_t>(n);
          return true;
        });
  }
};

FolderServer::FolderServer(std::string root) : mImpl(std::make_unique<Impl>()) {
  std::error_code ec;
  fs::path absolute = fs::absolute(root, ec);
  mImpl->root = ec ? root : absolute.lexically_normal().string();
  // Without the library's default SO_REUSEPORT a second server on the port fails
  // to start instead of silently taking half the requests.
  mImpl->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  mImpl->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { mImpl->Serve(req, res); });
  // A POST answers the file at its path too: a stand-in for servers that take JSON
  // bodies (the promotion servers); the body itself is not looked at.
  mImpl->server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { mImpl->Serve(req, res); });
  mImpl->server.set_logger([this](const httplib::Request& req, const httplib::Response& res) { mImpl->LogRequest(req, res); });
  SetTimeouts({});
}

void FolderServer::SetTimeouts(const Timeouts& timeouts) {
  mImpl->server.set_read_timeout(timeouts.read);
  mImpl->server.set_write_timeout(timeouts.write);
  mImpl->server.set_keep_alive_timeout(timeouts.keepAlive.count());
  mImpl->server.set_keep_alive_max_count(timeouts.keepAliveRequests);
  mImpl->server.SetRequestDeadline(timeouts.request);
}

void FolderServer::SetRequestLog(std::function<void(const std::string& line)> sink) { mImpl->log = std::move(sink); }

FolderServer::~FolderServer() { Stop(); }

bool FolderServer::Start(int port, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(mImpl->root, ec)) {
    error = "no folder " + mImpl->root;
    return false;
  }
  mImpl->port = port == 0 ? mImpl->server.bind_to_any_port("127.0.0.1")
                          : (mImpl->server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (mImpl->port <= 0) {
    error = "cannot listen on 127.0.0.1:" + Engine::Format::Int(port);
    mImpl->port = 0;
    return false;
  }
  mImpl->thread = std::thread([this] { mImpl->server.listen_after_bind(); });
  return true;
}

void FolderServer::Stop() {
  if (!mImpl->thread.joinable()) return;
  mImpl->server.stop();
  mImpl->thread.join();
  mImpl->port = 0;
}

int FolderServer::port() const { return mImpl->port; }

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

Command ServeCommand(int* port) {
  return Command{"serve", "DIR", "Serves DIR over HTTP on 127.0.0.1 until interrupted; prints its base URL first.",
                 {{"--port", ArgKind::Port, "N", "a port from 0 to 65535", "listen on port N (0, the default: a free one)",
                   [port](const std::string&, double n, std::string&) {
                     if (port) *port = static_cast<int>(n);
                     return true;
                   }}},
                 ""};
}

int RunServe(const std::vector<std::string>& args, std::string& error) {
  std::vector<std::string> folders;
  int port = 0;
  if (!ParseFlags(ServeCommand(&port), args, folders, error)) return 2;
  if (folders.empty()) {
    error = "no folder to serve";
    return 2;
  }
  if (folders.size() > 1) {
    error = "unknown argument " + folders[1];
    return 2;
  }
  const std::string& folder = folders[0];
  // One write per line, so lines from workers never mix; held until the base URL
  // is out, so that it stays the first line even when a request comes in at once.
  std::mutex out;
  FolderServer server(folder);
  std::unique_lock<std::mutex> first(out);
  server.SetRequestLog([&out](const std::string& line) {
    const std::string whole = line + "\n";
    std::lock_guard<std::mutex> hold(out);
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
  });
  if (!server.Start(port, error)) {
    std::fprintf(stderr, "arbo serve: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("http://127.0.0.1:%s/\n", Engine::Format::Int(server.port()).c_str());
  std::fflush(stdout);
  first.unlock();
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}

}  // namespace Arbo
