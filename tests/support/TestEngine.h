#pragma once
// Shared fixture: a fresh runtime, an app folder and a data folder in a
// temporary directory, and the log captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace ArboTest {

struct CapturedLog {
  Engine::LogLevel level;
  std::string message;
};

class TestEngine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file under the app folder ("Resources/x.json", ...), creating folders.
  void WriteAppFile(const std::string& relative, const std::string& content);
  static void WriteFile(const std::filesystem::path& path, const std::string& content);
  static std::string ReadFile(const std::filesystem::path& path);

  // No temporary file of an atomic write is left in the folder.
  static bool NoTemporaries(const std::filesystem::path& folder);
  bool LogContains(const std::string& text) const;
  int LogCount(const std::string& text) const;
  std::vector<std::string> LogOf(Engine::LogLevel level) const;
  void ClearLog() {
    std::lock_guard<std::mutex> lock(mLogMutex);
    mLog.clear();
  }
  void Step(int frames = 1) { mRuntime->StepFrames(frames); }

  std::filesystem::path mRoot, mAppDir, mDataDir;
  std::unique_ptr<Engine::Runtime> mRuntime;
  std::vector<CapturedLog> mLog;  // guarded by mLogMutex: workers may log
  mutable std::mutex mLogMutex;

 private:
  int mLogId = 0;
};

// Source tree root (for fixtures under tests/fixtures).
std::filesystem::path SourceDir();

}  // namespace ArboTest
