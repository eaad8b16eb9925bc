#pragma once
#include <httplib.h>

#include <chrono>

namespace Arbo {

// The library's HTTP server with a deadline on each request: its read timeout
// bounds one read only, so a client sending its request a byte at a time would
// hold a worker for hours. Here the request line and headers must arrive whole
// within the deadline, counted from the request's first byte.
class BoundedServer : public httplib::Server {
 public:
  // Before the server listens.
  void SetRequestDeadline(std::chrono::milliseconds deadline) { mRequestDeadline = deadline; }

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::chrono::milliseconds mRequestDeadline{10000};
};

}  // namespace Arbo
