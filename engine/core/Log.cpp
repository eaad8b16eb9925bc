#include "engine/core/Log.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace Engine {
namespace {
struct LogState {
  std::mutex mutex;
  std::map<int, Log::Subscriber> subscribers;
  int nextId = 1;
  std::atomic<bool> enabled{true};
};
LogState& State() {
  static LogState* state = new LogState();  // outlives static destructors of callers
  return *state;
}
}  // namespace

void Log::Info(const std::string& m, const Object* c) { Write(LogLevel::Info, m, c); }
void Log::Warning(const std::string& m, const Object* c) { Write(LogLevel::Warning, m, c); }
void Log::Error(const std::string& m, const Object* c) { Write(LogLevel::Error, m, c); }

void Log::Write(LogLevel level, const std::string& message, const Object* context) {
  LogState& s = State();
  if (!s.enabled.load()) return;
  std::vector<Subscriber> copy;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    copy.reserve(s.subscribers.size());
    for (auto& [id, sub] : s.subscribers) copy.push_back(sub);
  }
  LogEntry entry{level, message, context};
  for (auto& sub : copy) sub(entry);
}

bool Log::IsEnabled() { return State().enabled.load(); }
void Log::SetEnabled(bool enabled) { State().enabled.store(enabled); }

int Log::Subscribe(Subscriber subscriber) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  int id = s.nextId++;
  s.subscribers[id] = std::move(subscriber);
  return id;
}

void Log::Unsubscribe(int id) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.subscribers.erase(id);
}

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
  }
  return "?";
}

}  // namespace Engine
