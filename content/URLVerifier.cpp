/*
 * Picks the first URL of a group that Verify accepts and publishes it for other threads. Start
 * runs the search on a worker thread, which stores the chosen URL under mMutex and only then sets
 * mIsDone, so whoever sees the flag can read the final result. Verify looks at the text alone and
 * opens no connection.
 */
#include "content/URLVerifier.h"

#include "content/ContentPath.h"
#include "engine/core/Log.h"

namespace {

const char* const kLoopbackHosts[] = {"127.0.0.1", "localhost", "::1"};

bool Refuse(const std::string& url, const std::string& why) {
  Engine::Log::Error("URLVerifier: refused \"" + Engine::Log::Quote(url) + "\" (" + Engine::Log::Quote(why) +
                     "): content downloads need https, or http from a loopback host (127.0.0.1, localhost, ::1)");
  return false;
}

// The host of "scheme://[user@]host[:port]/...", lower case; brackets of an IPv6 literal dropped.
std::string HostOf(const std::string& url, size_t authorityStart) {
  size_t end = url.find_first_of("/?#", authorityStart);
  std::string authority = url.substr(authorityStart, end == std::string::npos ? std::string::npos : end - authorityStart);
  // The user part must go before the port is cut off: "localhost:80@other" would otherwise read as
  // localhost instead of other.
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    // Without the closing bracket host stays empty, and Verify refuses the URL.
    if (close != std::string::npos) host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return ContentPath::ToLower(host);
}

}  // namespace

URLVerifier::URLVerifier(std::vector<std::string> url_group) : url_group_(std::move(url_group)) {}

URLVerifier::~URLVerifier() {
  // A std::thread destroyed while still joinable ends the program.
  if (thread_.joinable()) thread_.join();
}

void URLVerifier::Start() {
  if (url_group_.empty()) {
    SetURL("");
    mIsDone.store(true, std::memory_order_release);
    return;
  }
  // A finished thread stays joinable until it is joined, so a second Start does nothing unless
  // Abort came between.
  if (!thread_.joinable()) thread_ = std::thread([this] { _VerifyURLGroup(); });
}

void URLVerifier::Abort() {
  // Joined first, so the worker cannot store a URL after the result is cleared.
  if (thread_.joinable()) thread_.join();
  SetURL("");
  mIsDone.store(true, std::memory_order_release);
}

std::string URLVerifier::URL() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mURL;
}

void URLVerifier::SetURL(std::string url) {
  std::lock_guard<std::mutex> lock(mMutex);
  mURL = std::move(url);
}

void URLVerifier::_VerifyURLGroup() {
  mIsDone.store(false, std::memory_order_release);
  SetURL("");
  for (const std::string& url : url_group_) {
    if (Verify(url)) {
      SetURL(url);
      break;
    }
  }
  mIsDone.store(true, std::memory_order_release);
}

bool URLVerifier::Verify(const std::string& url) {
  // Read as unsigned, bytes from 0x80 up do not count as below a space.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F || c == '\\') return Refuse(url, "white space, a control character or a backslash");
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return Refuse(url, "no scheme");
  const std::string name = ContentPath::ToLower(url.substr(0, scheme));
  const std::string host = HostOf(url, scheme + 3);
  if (host.empty()) return Refuse(url, "no host");
  if (name == "https") return true;
  if (name != "http") return Refuse(url, "scheme " + name);
  for (const char* loopback : kLoopbackHosts)
    if (host == loopback) return true;
  return Refuse(url, "plain http to " + host);
}
