/*
 * Keeps a bounded queue of numbered log entries behind one mutex; a reader passes the last number
 * it saw and gets what is newer.
 */
#include "engine/console/ConsoleLogBuffer.h"

namespace Engine {

void ConsoleLogBuffer::Add(LogLevel level, const std::string& message) {
  // One huge entry must not hold the whole buffer's worth of memory.
  std::string text = message.size() > kMaxMessageBytes ? message.substr(0, kMaxMessageBytes) + " [...]" : message;
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.push_back({++mLast, level, std::move(text)});
  // Each Add brings one entry, so dropping one restores the limit.
  if (mEntries.size() > kCapacity) mEntries.pop_front();
}

void ConsoleLogBuffer::Clear() {
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.clear();
}

std::vector<ConsoleLogBuffer::Entry> ConsoleLogBuffer::After(uint64_t after, uint64_t& last) const {
  std::lock_guard<std::mutex> lock(mMutex);
  // Taken under the same lock as the copy, so no entry can fall between the two.
  last = mLast;
  std::vector<Entry> out;
  for (const Entry& e : mEntries)
    if (e.seq > after) out.push_back(e);
  return out;
}

}  // namespace Engine
