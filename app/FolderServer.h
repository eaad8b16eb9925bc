#pragma once
// Serves one folder over HTTP GET/HEAD on 127.0.0.1 (a POST answers the file at its
// path as a GET would, its body unread): files stream from disk with
// Last-Modified, If-Modified-Since gives 304 when the file is not newer, and a
// Range header gives 206. Paths that leave the folder (also through links) and
// anything but regular files answer 404, without opening them. A resource and
// catalogue server for local development.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace Arbo {

class FolderServer {
 public:
  explicit FolderServer(std::string root);
  ~FolderServer();
  FolderServer(const FolderServer&) = delete;
  FolderServer& operator=(const FolderServer&) = delete;

  // Limits on each connection, so that slow or idle clients give their worker back.
  struct Timeouts {
    std::chrono::milliseconds read{5000};
    std::chrono::milliseconds write{5000};
    std::chrono::seconds keepAlive{2};
    size_t keepAliveRequests = 100;
    // The request line and headers, whole, from their first byte.
    std::chrono::milliseconds request{10000};
  };
  // Both before Start.
  void SetTimeouts(const Timeouts& timeouts);
  // Gets one line per answered request, "METHOD PATH STATUS BYTES" with the path
  // quoted as the log does; never two calls at once.
  void SetRequestLog(std::function<void(const std::string& line)> sink);

  // Binds 127.0.0.1:port (0: a free port) and serves on a thread of its own.
  // False, with the reason in error, when the folder is missing or the port is taken.
  bool Start(int port, std::string& error);
  void Stop();
  int port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// "arbo serve DIR [--port N]": serves until SIGINT or SIGTERM; prints the base URL
// on the first line of standard output, then one line per request. Answers the exit
// code (2: bad arguments). Its flags; --port's value goes to port when port is given.
Command ServeCommand(int* port = nullptr);
int RunServe(const std::vector<std::string>& args, std::string& error);

}  // namespace Arbo
