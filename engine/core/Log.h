#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class Object;

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
  LogLevel level;
  std::string message;
  const Object* context;  // may be null; valid only during the call
  bool whileOff = false;  // written while logging was off: only watchers see it
};

// The engine log. Subscribers see every entry written while logging is enabled;
// the console printer is one subscriber among others. Watchers see every entry,
// the switch or not, for a run that counts faults or prints the whole log.
class Log {
 public:
  using Subscriber = std::function<void(const LogEntry&)>;

  static void Info(const std::string& message, const Object* context = nullptr);
  static void Warning(const std::string& message, const Object* context = nullptr);
  static void Error(const std::string& message, const Object* context = nullptr);
  static void Write(LogLevel level, const std::string& message, const Object* context = nullptr);

  static bool IsEnabled();
  static void SetEnabled(bool enabled);

  // Returns an id for Unsubscribe. Subscribers may be called from worker threads.
  static int Subscribe(Subscriber subscriber);
  // As Subscribe, also for entries written while logging is off; Unsubscribe ends it.
  static int Watch(Subscriber watcher);
  // Returns once no other thread is calling the subscriber, so what it captured
  // may go; a subscriber may unsubscribe itself. It must not wait, inside a call,
  // for a thread that is unsubscribing it.
  static void Unsubscribe(int id);

  static const char* LevelName(LogLevel level);

  // Text from outside (a body, a name from a catalogue, a manifest or a reply) made
  // fit for one log line: control characters escaped as \n, \r, \t, \0 or \xNN,
  // and a text longer than kQuoteBytes cut there with " ... (N bytes)" after it.
  // Any other text comes back as it is.
  static constexpr size_t kQuoteBytes = 1024;
  static std::string Quote(std::string_view text);
};

}  // namespace Engine
