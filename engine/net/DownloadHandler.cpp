/*
 * Receives response bodies into memory, into a file or into a content package. Bytes flow from
 * Start through Receive to Finish, which turns them into the result; Fail discards what must not
 * survive. The file handler normally writes under a temporary name and renames at the end, while
 * the package handler reuses the memory buffer, checks and opens it in Finish, and leaves building
 * the AssetBundle to Deliver.
 */
#include "engine/net/DownloadHandler.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/PackageArchive.h"
#include "engine/core/Format.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

// A declared length is only a hint: a lying server must not make us reserve gigabytes.
constexpr uint64_t kMaxReserve = 64ull << 20;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  // The inner call returns the starting value zlib prescribes. crc32_z takes a size_t length, so
  // large bodies need no splitting.
  return static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), bytes.data(), bytes.size()));
}

}  // namespace

// ---------------------------------------------------------------- base

bool DownloadHandler::ReceiveResponse(long responseCode, int64_t contentLength, const WebHeaders&, std::string& error) {
  return Start(responseCode, contentLength > 0 ? static_cast<uint64_t>(contentLength) : 0, error);
}

bool DownloadHandler::Start(long, uint64_t, std::string&) { return true; }
bool DownloadHandler::Finish(std::string&) { return true; }
bool DownloadHandler::Deliver(std::string&) { return true; }

// ---------------------------------------------------------------- buffer

bool DownloadHandlerBuffer::Start(long, uint64_t expectedSize, std::string&) {
  mData.clear();
  // Caps only the reservation: a declared 1 GiB reserves 67,108,864 bytes, and the vector still
  // grows past that as data arrives.
  mData.reserve(static_cast<size_t>(std::min(expectedSize, kMaxReserve)));
  return true;
}

bool DownloadHandlerBuffer::Receive(const uint8_t* data, size_t size, std::string&) {
  mData.insert(mData.end(), data, data + size);
  return true;
}

std::string DownloadHandlerBuffer::text() const {
  static constexpr uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  size_t skip = mData.size() >= 3 && std::equal(std::begin(kBom), std::end(kBom), mData.begin()) ? 3 : 0;
  return std::string(mData.begin() + static_cast<std::ptrdiff_t>(skip), mData.end());
}

// ---------------------------------------------------------------- file

DownloadHandlerFile::DownloadHandlerFile(std::string path, bool append) : mPath(std::move(path)), mAppend(append) {}

// An open stream here means neither Finish nor Fail closed it, so the temporary file is removed
// now.
DownloadHandlerFile::~DownloadHandlerFile() {
  if (mOut.is_open()) Fail();
}

bool DownloadHandlerFile::Start(long responseCode, uint64_t, std::string& error) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path target(mPath);
  // The error is not checked here, because a directory that could not be made shows up when the
  // file fails to open.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Only 206 carries the missing tail. Any other answer is written from the beginning, so
  // appending it would join two bodies; the file is truncated instead.
  bool resume = mAppend && responseCode == 206;
  // The counter is shared by all handlers in the process, so two downloads to "a.bin" write
  // separate files such as "a.bin.part0" and "a.bin.part1".
  mWritePath = mAppend ? mPath : mPath + ".part" + Format::UInt(counter++);
  mOut.open(mWritePath, std::ios::binary | (resume ? std::ios::app : std::ios::trunc));
  if (!mOut) {
    error = "Cannot write " + Quoted(mWritePath);
    return false;
  }
  return true;
}

bool DownloadHandlerFile::Receive(const uint8_t* data, size_t size, std::string& error) {
  mOut.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!mOut) {
    error = "Cannot write " + Quoted(mWritePath);
    return false;
  }
  return true;
}

bool DownloadHandlerFile::Finish(std::string& error) {
  mOut.close();
  // Closing flushes the stream's buffer, so a full disk may first show here, after every Receive
  // succeeded. It must be checked before the rename puts the file in place.
  if (mOut.fail()) {
    error = "Cannot write " + Quoted(mWritePath);
    Fail();
    return false;
  }
  if (mAppend) return true;
  std::error_code ec;
  fs::rename(mWritePath, mPath, ec);
  if (ec) {
    error = "Cannot move " + Quoted(mWritePath) + " to " + Quoted(mPath) + ": " + ec.message();
    Fail();
    return false;
  }
  return true;
}

void DownloadHandlerFile::Fail() {
  if (mOut.is_open()) mOut.close();
  // What arrived of a resumed download stays for the next attempt.
  if (!mAppend && !mWritePath.empty()) {
    std::error_code ec;
    fs::remove(mWritePath, ec);
  }
}

// ---------------------------------------------------------------- package

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(std::string url, uint32_t crc)
    : mUrl(std::move(url)), mCrc(crc) {}

DownloadHandlerAssetBundle::~DownloadHandlerAssetBundle() = default;

bool DownloadHandlerAssetBundle::Finish(std::string& error) {
  // Checked before the data is opened, since opening moves the bytes away. Zero skips the check.
  if (mCrc != 0) {
    uint32_t actual = Crc32(mData);
    if (actual != mCrc) {
      error = "CRC Mismatch. Provided " + Format::UInt(mCrc) + ", calculated " + Format::UInt(actual) +
              " from data. Will not load the AssetBundle from " + Quoted(mUrl);
      mData.clear();
      return false;
    }
  }
  std::string why;
  mArchive = PackageArchive::OpenMemory(std::move(mData), why);
  // A moved-from vector has unspecified contents; clearing makes data() reliably empty.
  mData.clear();
  if (!mArchive) {
    error = "The data from " + Quoted(mUrl) + " is not a content package: " + why;
    return false;
  }
  return true;
}

void DownloadHandlerAssetBundle::Fail() {
  mData.clear();
  mArchive.reset();
}

bool DownloadHandlerAssetBundle::Deliver(std::string& error) {
  // Without an archive there is nothing to load; this counts as success and leaves assetBundle()
  // null.
  if (!mArchive) return true;
  mAssetBundle = AssetBundle::FromArchive(std::move(mArchive), error);
  return mAssetBundle != nullptr;
}

}  // namespace Engine
