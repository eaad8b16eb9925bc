#include "engine/net/ServerConnections.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "engine/core/PerRun.h"

namespace Engine {
namespace {

struct Table {
  std::mutex mutex;
  std::condition_variable freed;
  std::map<std::string, int> inUse;
  // Set for a run. Atomic, since its reset comes without the lock; waiters poll, so it needs no signal.
  PerRun<std::atomic<int>> limit{0};
};

Table& Shared() {
  // The limit is the run's own; the slots in use are the transfers', which end with them.
  static Table table;
  return table;
}

std::string Part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return "";
  std::string value = text;
  curl_free(text);
  return value;
}

}  // namespace

void ServerConnections::SetLimit(int limit) {
  Table& t = Shared();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.limit = limit < 1 ? 0 : limit;
  }
  t.freed.notify_all();
}

int ServerConnections::limit() {
  Table& t = Shared();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.limit;
}

int ServerConnections::InUse(const std::string& url) {
  Table& t = Shared();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.inUse.find(ServerOf(url));
  return it == t.inUse.end() ? 0 : it->second;
}

std::string ServerConnections::ServerOf(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return url;
  std::string key = url;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    key = Part(parsed, CURLUPART_SCHEME, 0) + "://" + Part(parsed, CURLUPART_HOST, 0) + ":" +
          Part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  curl_url_cleanup(parsed);
  // Scheme and host names have no case.
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

bool ServerConnections::Slot::Acquire(const std::string& url, const std::function<bool()>& stopped) {
  std::string key = ServerOf(url);
  Table& t = Shared();
  std::unique_lock<std::mutex> lock(t.mutex);
  // Woken by each release; the short wait also notices a stop, which nobody signals.
  while (t.limit > 0 && t.inUse[key] >= t.limit) {
    if (stopped()) return false;
    t.freed.wait_for(lock, std::chrono::milliseconds(20));
  }
  // A transfer stopped while it waited must not send its request after all.
  if (stopped()) return false;
  ++t.inUse[key];
  mKey = std::move(key);
  return true;
}

ServerConnections::Slot::~Slot() {
  if (mKey.empty()) return;
  Table& t = Shared();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (--t.inUse[mKey] <= 0) t.inUse.erase(mKey);
  }
  t.freed.notify_all();
}

}  // namespace Engine
