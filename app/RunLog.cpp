#include "app/RunLog.h"

#include <string_view>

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

RunLog::RunLog(Show show, std::FILE* out, std::FILE* errors) : mShow(show), mOut(out), mErrors(errors) {
  mWatch = Engine::Log::Watch([this](const Engine::LogEntry& e) { Take(e); });
}

RunLog::~RunLog() { Engine::Log::Unsubscribe(mWatch); }

bool RunLog::IsNotice(const std::string& message) {
  for (std::string_view notice : kNotices)
    if (message == notice) return true;
  return false;
}

void RunLog::Take(const Engine::LogEntry& e) {
  if (e.level == LogLevel::Error && !IsNotice(e.message)) ++mErrorLines;
  if (mShow == Show::Nothing) return;
  std::lock_guard<std::mutex> lock(mMutex);
  if (mClosed) return;
  const bool own = mSaying && std::this_thread::get_id() == mSayer;
  const bool shown = mShow == Show::Every || !e.whileOff || own;
  if (!mBegun) {
    mWaiting.push_back({e.level, e.message, shown});
    return;
  }
  Emit(e.level, e.message, shown);
}

void RunLog::Begin(bool settingsTurnLogOff) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mBegun || mClosed) return;
  mBegun = true;
  if (mShow == Show::AsSwitched && settingsTurnLogOff) {
    Print(LogLevel::Info, kSettingsNote);
    mNoted = true;
  }
  for (const Waiting& w : mWaiting) Emit(w.level, w.message, w.shown);
  mWaiting.clear();
}

void RunLog::Say(LogLevel level, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mSaying = true;
    mSayer = std::this_thread::get_id();
  }
  Engine::Log::Write(level, text);
  std::lock_guard<std::mutex> lock(mMutex);
  mSaying = false;
}

void RunLog::Close() {
  Begin(false);
  std::lock_guard<std::mutex> lock(mMutex);
  mClosed = true;
}

void RunLog::Emit(LogLevel level, const std::string& message, bool shown) {
  if (shown) {
    Print(level, message);
  } else if (!mNoted) {
    Print(LogLevel::Info, kSwitchedNote);
    mNoted = true;
  }
}

void RunLog::Print(LogLevel level, const std::string& message) {
  std::FILE* stream = level == LogLevel::Info ? mOut : mErrors;
  std::fprintf(stream, "[%s] %s\n", Engine::Log::LevelName(level), message.c_str());
  std::fflush(stream);
}

}  // namespace Arbo
