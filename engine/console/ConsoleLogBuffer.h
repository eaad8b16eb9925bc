#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Engine {

// The newest log entries the console page can fetch, numbered from 1 so the
// page asks only for what it has not shown. Written from any thread.
class ConsoleLogBuffer {
 public:
  struct Entry {
    uint64_t seq;
    LogLevel level;
    std::string message;
  };
  static constexpr size_t kCapacity = 2000;
  static constexpr size_t kMaxMessageBytes = 16 * 1024;

  void Add(LogLevel level, const std::string& message);
  void Clear();  // numbering goes on, so a page never misses entries after a restart
  // Entries numbered above `after`, oldest first; `last` gets the newest number.
  std::vector<Entry> After(uint64_t after, uint64_t& last) const;

 private:
  mutable std::mutex mMutex;
  std::deque<Entry> mEntries;
  uint64_t mLast = 0;
};

}  // namespace Engine
