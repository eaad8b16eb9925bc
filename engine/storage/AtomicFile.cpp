/*
 * Replaces a file by filling a temporary neighbour and renaming it over the target. Write and Copy
 * differ in the fill function they hand to Replace, which does the rest: create, flush, close,
 * rename, and removal of the temporary file on failure. A fill function that returns false has set
 * the error text itself.
 */
#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/Format.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kCopyBuffer = 256 * 1024;

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// write may take fewer bytes than asked: if it takes 4 of 10, the next pass offers the remaining
// 6. An interrupted call is repeated, and an empty input succeeds at once.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Runs fill on a fresh temporary file beside path, then renames it over path.
bool Replace(const std::string& path, const std::function<bool(int fd, std::string& error)>& fill,
             std::string& error, bool flush = true) {
  static std::atomic<unsigned> counter{0};
  // The process id and the counter keep concurrent writers apart. Staying in the target's folder
  // keeps the rename within one file system.
  const std::string temp =
      path + ".tmp" + Engine::Format::Int(::getpid()) + "_" + Engine::Format::UInt(counter.fetch_add(1));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = ErrnoText("cannot create " + temp);
    return false;
  }
  bool ok = fill(fd, error);
  // The flush comes before the rename; otherwise a power cut could leave the new name on
  // incomplete data.
  if (ok && flush && ::fsync(fd) != 0) {
    error = ErrnoText("cannot flush " + temp);
    ok = false;
  }
  // The descriptor is closed even after a failure, but an earlier error text is kept.
  if (::close(fd) != 0 && ok) {
    error = ErrnoText("cannot close " + temp);
    ok = false;
  }
  std::error_code ec;
  if (ok) {
    fs::rename(temp, path, ec);
    if (ec) {
      error = "cannot rename " + temp + " to " + path + ": " + ec.message();
      ok = false;
    }
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace

namespace Engine {

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string& error, bool flush) {
  return Replace(
      path,
      [&](int fd, std::string& err) {
        if (WriteAll(fd, bytes.data(), bytes.size())) return true;
        err = ErrnoText("cannot write " + path);
        return false;
      },
      error, flush);
}

bool AtomicFile::Copy(const std::string& from, const std::string& path, std::string& error, bool flush) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = ErrnoText("cannot open " + from);
    return false;
  }
  bool ok = Replace(
      path,
      [&](int fd, std::string& err) {
        // The kernel copies without a round trip through this process where it
        // can; other file systems (or a folder given as source) fall back to reads.
        std::vector<char> buffer;
        for (bool kernelCopy = true;;) {
          ssize_t n = -1;
          if (kernelCopy) {
            // Null offsets make the kernel advance both file positions, so a later switch to read
            // and write continues where the kernel stopped.
            n = ::copy_file_range(in, nullptr, fd, nullptr, kCopyBuffer * 16, 0);
            // The switch to reads is silent: if the source itself is at fault, read fails as well
            // and reports it.
            if (n < 0 && errno != EINTR) {
              kernelCopy = false;
              continue;
            }
          } else {
            buffer.resize(kCopyBuffer);
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0 && !WriteAll(fd, buffer.data(), static_cast<size_t>(n))) {
              err = ErrnoText("cannot write " + path);
              return false;
            }
          }
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            err = ErrnoText("cannot read " + from);
            return false;
          }
          if (n == 0) return true;
        }
      },
      error, flush);
  ::close(in);
  return ok;
}

}  // namespace Engine
