/*
 * Decides for each log line whether it counts as an error, whether it is printed, and when. The
 * watch hands a line to Take, which counts it, then holds it until Begin or passes it through Emit
 * to Print. Close ends the printing for good, while the counting goes on until the watch is
 * removed.
 */
#include "app/RunLog.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "content/downloads/WebRequestDownloadTest.h"
#include "luahost/GameLaunchRoutine.h"

namespace Arbo {
namespace {

using Engine::LogLevel;

// The system's error-level lines that report no fault; a strict run passes them.
// Each is matched whole: a fault that merely starts the same way still counts.
const std::string_view kNotices[] = {
    GameLaunchRoutine::kLogOnNotice,
    GameLaunchRoutine::kLogOffNotice,
    WebRequestDownloadTest::kFinishedNotice,
};

}  // namespace

struct RunLog::State {
  struct Waiting {
    LogLevel level;
    std::string message;
    bool shown;
  };

  State(Show s, std::FILE* o, std::FILE* e) : show(s), out(o), errors(e) {}

  void Take(const Engine::LogEntry& e) {
    // Counted ahead of the tests below, so a quiet run and lines after Close count too. This runs
    // outside the lock, hence the atomic.
    if (e.level == LogLevel::Error && !IsNotice(e.message)) ++errorLines;
    if (show == Show::Nothing) return;
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return;
    // Say notes its thread, so that a line another thread logs at the same moment does not pass as
    // the runner's own.
    const bool own = saying && std::this_thread::get_id() == sayer;
    const bool shown = show == Show::Every || !e.whileOff || own;
    if (!begun) {
      waiting.push_back({e.level, e.message, shown});
      return;
    }
    Emit(e.level, e.message, shown);
  }

  // Under the lock: the line when shown, else the switched-off note once.
  void Emit(LogLevel level, const std::string& message, bool shown) {
    if (shown) {
      Print(level, message);
    } else if (!noted) {
      Print(LogLevel::Info, kSwitchedNote);
      noted = true;
    }
  }

  void Print(LogLevel level, const std::string& message) {
    std::FILE* stream = level == LogLevel::Info ? out : errors;
    std::fprintf(stream, "[%s] %s\n", Engine::Log::LevelName(level), message.c_str());
    std::fflush(stream);
  }

  const Show show;
  std::FILE* const out;
  std::FILE* const errors;
  std::atomic<int64_t> errorLines{0};
  // Lines may come from worker threads: the printing state is under the lock.
  std::mutex mutex;
  bool begun = false, closed = false, noted = false;
  std::vector<Waiting> waiting;
  bool saying = false;
  std::thread::id sayer;
};

RunLog::RunLog(Show show, std::FILE* out, std::FILE* errors) : mState(std::make_shared<State>(show, out, errors)) {
  mWatch = Engine::Log::Watch([state = mState](const Engine::LogEntry& e) { state->Take(e); });
}

RunLog::~RunLog() {
  Close();
  Engine::Log::Unsubscribe(mWatch);
}

bool RunLog::IsNotice(const std::string& message) {
  for (std::string_view notice : kNotices)
    if (message == notice) return true;
  return false;
}

int64_t RunLog::Errors() const { return mState->errorLines.load(); }

void RunLog::Begin(bool settingsTurnLogOff) {
  State& s = *mState;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.begun || s.closed) return;
  s.begun = true;
  if (s.show == Show::AsSwitched && settingsTurnLogOff) {
    // Setting noted here keeps the switched-off note from following: a run prints one of the two
    // at most.
    s.Print(LogLevel::Info, kSettingsNote);
    s.noted = true;
  }
  for (const State::Waiting& w : s.waiting) s.Emit(w.level, w.message, w.shown);
  s.waiting.clear();
}

void RunLog::Say(LogLevel level, const std::string& text) {
  State& s = *mState;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.saying = true;
    s.sayer = std::this_thread::get_id();
  }
  // The lock is let go before the write, because the write leads back into Take, which takes the
  // same mutex.
  Engine::Log::Write(level, text);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.saying = false;
}

void RunLog::Close() {
  // Lets out the lines still waiting when a start failed before Begin; after an earlier Begin it
  // does nothing.
  Begin(false);
  std::lock_guard<std::mutex> lock(mState->mutex);
  mState->closed = true;
}

}  // namespace Arbo
