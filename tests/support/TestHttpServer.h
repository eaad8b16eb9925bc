#pragma once
// A local HTTP server for tests: serves a folder on 127.0.0.1 at a free port from
// construction to destruction, and misbehaves per path on request.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace ArboTest {

class TestHttpServer {
 public:
  // Files answer 200 with Last-Modified; If-Modified-Since gives 304 when the file is
  // not newer; a Range header gives 206 with Content-Range. Missing files answer 404.
  // POST to any path answers 200 with the request body.
  explicit TestHttpServer(std::filesystem::path root);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" + path ("/a/b.txt").
  std::string Url(const std::string& path) const;

  // Modes of one path; they combine (a stalled, cut transfer) until Reset.
  void Fail(const std::string& path, int status);             // answer this status, no file
  void Stall(const std::string& path, int milliseconds);      // wait after the headers, before the body
  void CutAfter(const std::string& path, size_t bytes);       // close the connection after that much body
  void WrongLength(const std::string& path, size_t declared); // declare this Content-Length, send the file
  void Chunked(const std::string& path);                      // chunked transfer, no length
  void Redirect(const std::string& from, const std::string& to);  // 302 to Url(to)
  void Reset(const std::string& path);

  // Requests seen for a path (any method), and a header of the last one ("" if none).
  int RequestCount(const std::string& path) const;
  std::string LastRequestHeader(const std::string& path, const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace ArboTest
