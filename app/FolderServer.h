#pragma once
// Serves one folder over HTTP GET/HEAD on 127.0.0.1: files stream from disk with
// Last-Modified, If-Modified-Since gives 304 when the file is not newer, and a
// Range header gives 206. Paths that leave the folder (also through links) and
// anything but regular files answer 404. A resource and catalogue server for
// local development.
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
// on the first line of standard output. Answers the exit code (2: bad arguments).
// Its flags; --port's value goes to port when port is given.
Command ServeCommand(int* port = nullptr);
int RunServe(const std::vector<std::string>& args, std::string& error);

}  // namespace Arbo
