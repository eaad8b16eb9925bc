#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Format.h"
#include "engine/core/PerRun.h"

namespace Engine {
namespace {
struct Listener {
  Log::Subscriber call;
  bool evenWhileOff;  // a watcher
  // Calls under way, and whether it was unsubscribed: Unsubscribe waits for the
  // calls, so nothing it captured is used after it returns.
  std::atomic<int> calls{0};
  std::atomic<bool> removed{false};
};
struct LogState {
  std::mutex mutex;
  std::map<int, std::shared_ptr<Listener>> subscribers;
  std::atomic<int> watchers{0};  // so that a switched-off log costs a load while none watches
  int nextId = 1;
  PerRun<std::atomic<bool>> enabled{true};  // a run may switch the log off for itself
};
LogState& State() {
  static LogState* state = new LogState();  // outlives static destructors of callers
  return *state;
}
// The listeners this thread is calling, innermost last: one may unsubscribe itself.
thread_local std::vector<const Listener*> tCalling;
}  // namespace

void Log::Info(const std::string& m, const Object* c) { Write(LogLevel::Info, m, c); }
void Log::Warning(const std::string& m, const Object* c) { Write(LogLevel::Warning, m, c); }
void Log::Error(const std::string& m, const Object* c) { Write(LogLevel::Error, m, c); }

void Log::Write(LogLevel level, const std::string& message, const Object* context) {
  LogState& s = State();
  const bool on = s.enabled.load();
  if (!on && s.watchers.load() == 0) return;
  std::vector<std::shared_ptr<Listener>> copy;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    copy.reserve(s.subscribers.size());
    for (auto& [id, listener] : s.subscribers)
      if (on || listener->evenWhileOff) copy.push_back(listener);
  }
  LogEntry entry{level, message, context, !on};
  for (auto& listener : copy) {
    ++listener->calls;
    if (!listener->removed.load()) {
      tCalling.push_back(listener.get());
      try {
        listener->call(entry);
      } catch (...) {
        tCalling.pop_back();
        --listener->calls;
        throw;
      }
      tCalling.pop_back();
    }
    --listener->calls;
  }
}

bool Log::IsEnabled() { return State().enabled.load(); }
void Log::SetEnabled(bool enabled) { State().enabled.store(enabled); }

namespace {
int Listen(Log::Subscriber call, bool evenWhileOff) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  int id = s.nextId++;
  auto listener = std::make_shared<Listener>();
  listener->call = std::move(call);
  listener->evenWhileOff = evenWhileOff;
  s.subscribers[id] = std::move(listener);
  if (evenWhileOff) ++s.watchers;
  return id;
}
}  // namespace

int Log::Subscribe(Subscriber subscriber) { return Listen(std::move(subscriber), false); }
int Log::Watch(Subscriber watcher) { return Listen(std::move(watcher), true); }

void Log::Unsubscribe(int id) {
  LogState& s = State();
  std::shared_ptr<Listener> listener;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.subscribers.find(id);
    if (it == s.subscribers.end()) return;
    listener = std::move(it->second);
    if (listener->evenWhileOff) --s.watchers;
    s.subscribers.erase(it);
  }
  listener->removed.store(true);
  // Calls on other threads finish first; this thread's own (a listener that
  // unsubscribes itself) are the ones left.
  const auto own = std::count(tCalling.begin(), tCalling.end(), listener.get());
  while (listener->calls.load() > own) std::this_thread::yield();
}

std::string Log::Quote(std::string_view text) {
  size_t keep = text.size();
  if (keep > kQuoteBytes) {
    keep = kQuoteBytes;
    // Back off to the start of a UTF-8 sequence (at most 3 bytes) so the cut leaves whole characters.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80; ++i) --keep;
  }
  std::string out;
  out.reserve(keep + 32);
  for (char c : text.substr(0, keep)) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) out += "\\x" + Format::Hex(byte, 2);
        else out += c;
    }
  }
  if (keep < text.size()) out += " ... (" + Format::UInt(text.size()) + " bytes)";
  return out;
}

// Here rather than in Log.h, which nearly every file includes; LevelName is its one reader.
constexpr auto EnumNamesOf(LogLevel) {
  using enum LogLevel;
  return EnumTable<LogLevel>({{Info, "Info"}, {Warning, "Warning"}, {Error, "Error"}});
}

const char* Log::LevelName(LogLevel level) {
  const char* name = EnumNames<LogLevel>::Find(level);
  return name ? name : "?";
}

}  // namespace Engine
