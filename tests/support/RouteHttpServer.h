/*
 * Runs an httplib server on a thread of its own and hands each GET or POST to one dispatcher,
 * which records the request and then calls the handler the test set for its path. The test thread
 * and the server's threads share the routes and the records under one mutex. Routes can be added
 * or replaced while the server runs, and the constructor returns only once it is listening.
 */
#pragma once
// A local HTTP server for tests whose answers the test writes: a handler per
// path (GET and POST alike) on 127.0.0.1 at a free port, and every request
// recorded with its query values, headers and body. Unknown paths answer 404.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Format.h"

namespace ArboTest {

class RouteHttpServer {
 public:
  using Handler = std::function<void(const httplib::Request& request, httplib::Response& response)>;

  // A copy of what the test may ask about, since the library's request is gone once it is
  // answered.
  struct Seen {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;  // decoded values
    httplib::Headers headers;
    std::string body;

    // A header that is absent and one that is empty both give "".
    std::string Header(const std::string& name) const {
      auto it = headers.find(name);  // the library compares names without case
      return it == headers.end() ? "" : it->second;
    }
  };

  RouteHttpServer() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
    // One pattern takes all paths, so the library's own routing stays as it is after the start and
    // On needs only to change mRoutes.
    mServer.Get(".*", handle);
    mServer.Post(".*", handle);
    // Bound here and not in the thread, so that the port is known when the constructor ends and a
    // failure throws to the caller before a thread exists.
    mPort = mServer.bind_to_any_port("127.0.0.1");
    if (mPort <= 0) throw std::runtime_error("the test server cannot bind a port");
    mThread = std::thread([this] { mServer.listen_after_bind(); });
    while (!mServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RouteHttpServer() {
    // stop() makes listen_after_bind return; without it the join would not end.
    mServer.stop();
    if (mThread.joinable()) mThread.join();
  }
  RouteHttpServer(const RouteHttpServer&) = delete;
  RouteHttpServer& operator=(const RouteHttpServer&) = delete;

  int port() const { return mPort; }

  // A second handler for a path replaces the first and holds from the next request on.
  void On(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mMutex);
    mRoutes[path] = std::move(handler);
  }
  // A fixed answer.
  void Answer(const std::string& path, int status, const std::string& body,
              const std::string& type = "application/json") {
    // Captured by value: the handler runs later, on a server thread, when the arguments are gone.
    On(path, [status, body, type](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, type);
    });
  }
  // A 302 to location (a path of this server, or a whole URL).
  void RedirectTo(const std::string& path, const std::string& location) {
    On(path, [location](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", location);
    });
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + Engine::Format::Int(mPort) + path;
  }
  // The requests of one path in order of arrival, as copies; path is compared whole and without a
  // query string.
  std::vector<Seen> Requests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Seen> out;
    for (const Seen& s : mSeen)
      if (s.path == path) out.push_back(s);
    return out;
  }
  size_t RequestCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSeen.size();
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    // Copied under the lock but called outside it, so that a handler may itself call On or
    // Requests; the mutex is not recursive.
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      Seen seen{req.method, req.path, {}, req.headers, req.body};
      // A name given twice keeps its last value.
      for (const auto& [name, value] : req.params) seen.query[name] = value;
      // Recorded before the handler runs, so a test that has its answer also finds the request;
      // unknown paths are recorded too.
      mSeen.push_back(std::move(seen));
      auto it = mRoutes.find(req.path);
      if (it != mRoutes.end()) handler = it->second;
    }
    if (handler) {
      handler(req, res);
    } else {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
    }
  }

  httplib::Server mServer;
  std::thread mThread;
  int mPort = 0;
  mutable std::mutex mMutex;
  std::map<std::string, Handler> mRoutes;
  std::vector<Seen> mSeen;
};

}  // namespace ArboTest
