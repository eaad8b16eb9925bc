/*
 * Serves one accepted connection from its first request to its close. process_and_close_socket
 * wraps the socket in a RequestStream, then alternates between an idle wait for a request's first
 * byte and the library's process_request, which reads and writes through the stream. Waits go
 * through Wait, which polls up to a point in time and also ends once the listening socket is
 * marked invalid. StartRequest must come before each process_request, because the deadline it sets
 * bounds the reads until the next call replaces it.
 */
#include "app/BoundedServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Arbo {
namespace {

using Clock = std::chrono::steady_clock;

// A connection's socket as the library's request parser reads it: buffered, each
// wait bounded by its timeout and by the request's deadline, and cut short when
// the server stops.
class RequestStream : public httplib::Stream {
 public:
  RequestStream(socket_t sock, const std::atomic<socket_t>& listening, Clock::duration readTimeout,
                Clock::duration writeTimeout)
      : mSock(sock), mListening(listening), mReadTimeout(readTimeout), mWriteTimeout(writeTimeout) {}

  // Waits up to idle for the next request's first byte.
  bool WaitForRequest(Clock::duration idle) { return mBegin < mEnd || Wait(POLLIN, Clock::now() + idle); }
  void StartRequest(Clock::duration deadline) { mDeadline = Clock::now() + deadline; }

  // Bytes already in mBuffer count as readable without a poll: poll sees only what the kernel
  // still holds and would wait for data that has already arrived.
  bool is_readable() const override { return mBegin < mEnd || Wait(POLLIN, ReadUntil()); }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + mWriteTimeout); }

  // Refills only when the buffer is drained, so bytes of a following request that came in the same
  // recv stay for the next round. May return less than size: with 10 bytes buffered and size 4096
  // it gives 10. Zero means the peer closed, -1 a timeout, a stop or an error.
  ssize_t read(char* ptr, size_t size) override {
    if (mBegin == mEnd) {
      if (!Wait(POLLIN, ReadUntil())) return -1;
      const ssize_t n = ::recv(mSock, mBuffer, sizeof mBuffer, 0);
      if (n <= 0) return n;
      mBegin = 0;
      mEnd = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, mEnd - mBegin);
    std::memcpy(ptr, mBuffer + mBegin, n);
    mBegin += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    // May send fewer than size bytes and returns that count. MSG_NOSIGNAL turns a vanished peer
    // into an error return instead of a SIGPIPE, which by default ends the process.
    return ::send(mSock, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(&::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(&::getsockname, ip, port); }
  socket_t socket() const override { return mSock; }

 private:
  // The earlier limit wins: with a 5 s read timeout and 2 s left to the deadline, the read gets 2
  // s.
  Clock::time_point ReadUntil() const { return std::min(Clock::now() + mReadTimeout, mDeadline); }

  // Polls in short slices, so that a stopping server does not wait out a timeout.
  bool Wait(short events, Clock::time_point until) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      // The cast truncates, so less than a whole millisecond left counts as expired.
      if (left <= 0 || mListening.load() == INVALID_SOCKET) return false;
      pollfd p{mSock, events, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
      // Also true for a hang-up or socket error, which the following recv or send then reports.
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  // getpeername and getsockname share this signature, so one body serves both. If the call fails,
  // ip and port keep the caller's values.
  void Address(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    if (name(mSock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    if (address.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
      ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
      port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
      port = ntohs(v6.sin6_port);
    }
    ip = text;
  }

  socket_t mSock;
  // A reference to the server's own atomic, so a stop made on another thread shows at the next
  // poll slice.
  const std::atomic<socket_t>& mListening;
  Clock::duration mReadTimeout, mWriteTimeout;
  Clock::time_point mDeadline = Clock::time_point::max();
  char mBuffer[4096];
  // Unread bytes are mBuffer[mBegin, mEnd); equal indexes mean empty.
  size_t mBegin = 0, mEnd = 0;
};

}  // namespace

bool BoundedServer::process_and_close_socket(socket_t sock) {
  using std::chrono::microseconds;
  using std::chrono::seconds;
  RequestStream stream(sock, svr_sock_, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                       seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
  bool ok = false;
  // One stream serves the whole connection, since a new one per request would lose bytes buffered
  // ahead.
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    if (!stream.WaitForRequest(seconds(keep_alive_timeout_sec_))) break;
    stream.StartRequest(mRequestDeadline);
    bool closed = false;
    // left == 1 tells the library that this is the connection's last request.
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!ok || closed) break;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace Arbo
