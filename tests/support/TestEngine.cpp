/*
 * Gives each case its own temporary folders, a log capture and a runtime, and takes them down in
 * the reverse order. The log lines land in a shared list that the query methods read under the
 * same mutex, since they can come from other threads. The file helpers work on whole files in
 * binary.
 */
#include "tests/support/TestEngine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/storage/AppFolders.h"

namespace ArboTest {

void TestEngine::SetUp() {
  // Mesa's shader disk cache writes from a thread of its own that may still run as
  // the process ends, where the leak checker's stop of every thread trips on it.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  auto base = std::filesystem::temp_directory_path();
  std::string tmpl = (base / "arbo-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself and creates the folder, so cases that run at
  // once get different ones.
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  mRoot = made;
  mAppDir = mRoot / "app";
  mDataDir = mRoot / "data";
  std::filesystem::create_directories(mAppDir / "Resources");
  std::filesystem::create_directories(mAppDir / "StreamingAssets");
  Engine::AppFolders::Configure(mAppDir.string(), mDataDir.string());
  // Subscribed before the runtime is made, so that what its construction logs is captured too.
  mLogId = Engine::Log::Subscribe([this](const Engine::LogEntry& e) {
    std::lock_guard<std::mutex> lock(mLogMutex);
    mLog.push_back({e.level, e.message});
  });
  mRuntime = std::make_unique<Engine::Runtime>();
}

void TestEngine::TearDown() {
  // The runtime ends while its folders and the log capture are still there. The subscriber holds
  // this, so it has to be gone before the fixture is.
  mRuntime.reset();
  Engine::Log::Unsubscribe(mLogId);
  std::error_code ec;
  // The error_code form does not throw, so a folder that cannot be removed does not fail the case.
  std::filesystem::remove_all(mRoot, ec);
}

void TestEngine::WriteAppFile(const std::string& relative, const std::string& content) {
  WriteFile(mAppDir / relative, content);
}

void TestEngine::WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// A missing file reads as "", the same as an empty one.
std::string TestEngine::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TestEngine::NoTemporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  // Looks for ".tmp" anywhere in a name, at any depth. A folder that does not exist sets ec and
  // counts as having none.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".tmp") != std::string::npos) return false;
  return true;
}

// Takes no lock of its own: LogCount takes it, and a second lock on this thread would deadlock.
bool TestEngine::LogContains(const std::string& text) const { return LogCount(text) > 0; }

// Counts messages, not occurrences: a message with the text twice counts once.
int TestEngine::LogCount(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mLogMutex);
  int n = 0;
  for (auto& e : mLog)
    if (e.message.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> TestEngine::LogOf(Engine::LogLevel level) const {
  std::lock_guard<std::mutex> lock(mLogMutex);
  std::vector<std::string> out;
  for (auto& e : mLog)
    if (e.level == level) out.push_back(e.message);
  return out;
}

// Without the variable, the tests have to be started from the root of the source tree.
std::filesystem::path SourceDir() {
  if (const char* s = std::getenv("ARBO_SOURCE_DIR")) return s;
  return std::filesystem::current_path();
}

}  // namespace ArboTest
