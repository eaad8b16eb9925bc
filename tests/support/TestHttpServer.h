#pragma once
// A local HTTP server for tests: serves a folder on 127.0.0.1 at a free port from
// construction to destruction, and misbehaves per path on request.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ArboTest {

class TestHttpServer {
 public:
  // Files answer 200 with Last-Modified and a strong ETag (size and modification time
  // to the nanosecond); If-Modified-Since gives 304 when the file is not newer; a Range
  // header gives 206 with Content-Range (416 when it begins past the end) unless an
  // If-Range names another ETag or date, which gives the whole file. Missing files
  // answer 404.
  // POST to any path answers 200 with the request body (a path's Fail status instead;
  // its Stall before the body).
  explicit TestHttpServer(std::filesystem::path root);

  // A scripted answer: the n-th request of a path (any method) after Script gets
  // replies[n], the last one repeating; a scripted path answers before files and echoes.
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };
  void Script(const std::string& path, std::vector<Reply> replies);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" + path ("/a/b.txt").
  std::string Url(const std::string& path) const;

  // Modes of one path; they combine (a stalled, cut transfer) until Reset. Body offsets
  // count from the start of the file, also in an answer to a Range request.
  // Answer this status, no file; with times, only to that many requests from now on.
  void Fail(const std::string& path, int status, int times = -1);
  // Wait after the headers, before the body byte at that offset (0: before any body).
  void Stall(const std::string& path, int milliseconds, size_t atOffset = 0);
  void Delay(const std::string& path, int milliseconds);      // wait before answering at all
  // Close the connection after that much body; with times, only in that many answers from now on.
  void CutAfter(const std::string& path, size_t bytes, int times = -1);
  // Answer a Range request with only this many bytes from its start (a correct
  // Content-Range for them, the file's whole length after the "/").
  void ShortRange(const std::string& path, size_t bytes);
  void WrongLength(const std::string& path, size_t declared); // declare this Content-Length, send the file
  void Chunked(const std::string& path);                      // chunked transfer, no length
  // 302 to Url(to), or to `to` itself when it is an absolute URL.
  void Redirect(const std::string& from, const std::string& to);
  void NoETag(const std::string& path);                       // Last-Modified is the only validator
  // The body at that many bytes per second, in pieces of a twentieth of a second.
  void SlowLink(const std::string& path, size_t bytesPerSecond);
  // Each answer of a file is cut, with that probability, at a point of its body;
  // the draw of a request depends only on the seed, the path and how many requests
  // the path had, so runs repeat whatever the order of requests to other paths.
  // For one path, or for every path without one of its own.
  void CutRate(const std::string& path, double rate, uint32_t seed);
  void CutRate(double rate, uint32_t seed);
  void Reset(const std::string& path);

  // Requests seen for a path (any method), and a header of the last one ("" if none).
  int RequestCount(const std::string& path) const;
  // Body bytes written for a path over all its requests.
  uint64_t BytesSent(const std::string& path) const;
  std::string LastRequestHeader(const std::string& path, const std::string& name) const;
  // That header of every request of the path, in order ("" where it was absent).
  std::vector<std::string> RequestHeaders(const std::string& path, const std::string& name) const;
  // The raw bodies of every request of the path, in order.
  std::vector<std::string> RequestBodies(const std::string& path) const;
  // The ETag the file at the path is served with now ("" with NoETag or no file).
  std::string ETag(const std::string& path) const;
  // Answers cut by a CutRate so far, over all paths.
  int CutCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace ArboTest
