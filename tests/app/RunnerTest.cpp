#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/RunScript.h"
#include "app/Runner.h"
#include "content/ContentPacker.h"
#include "engine/core/Log.h"
#include "tests/support/TestEngine.h"

namespace fs = std::filesystem;
using Arbo::ScriptEvent;

namespace {

struct LineCase {
  const char* line;
  bool ok;
  ScriptEvent::Kind kind;
  int frame;
  const char* text;
};

class LogCapture {
 public:
  LogCapture() {
    mId = Engine::Log::Subscribe([this](const Engine::LogEntry& e) { lines.push_back(e.message); });
  }
  ~LogCapture() { Engine::Log::Unsubscribe(mId); }
  bool Has(const std::string& s) const {
    for (auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int mId = 0;
};

fs::path TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "arbo-run-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

int RunApp(const std::vector<std::string>& args) {
  Arbo::RunOptions options;
  std::string error;
  if (!Arbo::Runner::ParseArgs(args, options, error)) return -1;
  options.quiet = std::getenv("ARBO_TEST_VERBOSE") == nullptr;
  return Arbo::Runner(options).Run();
}

}  // namespace

TEST(RunScriptTest, ParsesEachEventKindAndRejectsBadLines) {
  const LineCase cases[] = {
      {"3 native 0#$#admob#$#119", true, ScriptEvent::Kind::Native, 3, "0#$#admob#$#119"},
      {"4 native", true, ScriptEvent::Kind::Native, 4, ""},
      {"5 message Obj Method some arg", true, ScriptEvent::Kind::Message, 5, "some arg"},
      {"6 key escape", true, ScriptEvent::Kind::Key, 6, "escape"},
      {"7 background", true, ScriptEvent::Kind::Background, 7, ""},
      {"8 focus false", true, ScriptEvent::Kind::Focus, 8, "false"},
      {"9 quit", true, ScriptEvent::Kind::Quit, 9, ""},
      {"x native a", false, ScriptEvent::Kind::Native, 0, ""},
      {"-1 quit", false, ScriptEvent::Kind::Quit, 0, ""},
      {"3 jump", false, ScriptEvent::Kind::Native, 0, ""},
      {"3 key", false, ScriptEvent::Kind::Key, 0, ""},
      {"3 message OnlyObject", false, ScriptEvent::Kind::Message, 0, ""},
  };
  for (const auto& c : cases) {
    ScriptEvent e;
    std::string error;
    EXPECT_EQ(Arbo::ParseScriptLine(c.line, e, error), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.line;
      continue;
    }
    EXPECT_EQ(e.kind, c.kind) << c.line;
    EXPECT_EQ(e.frame, c.frame) << c.line;
    EXPECT_EQ(e.text, c.text) << c.line;
  }
}

TEST(RunScriptTest, ScriptSkipsCommentsAndNamesTheBadLine) {
  std::vector<ScriptEvent> events;
  std::string error;
  EXPECT_TRUE(Arbo::ParseScript("# comment\n\n1 quit\r\n", events, error));
  ASSERT_EQ(events.size(), 1u);
  events.clear();
  EXPECT_FALSE(Arbo::ParseScript("1 quit\n2 nonsense\n", events, error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST(RunnerTest, DemoBootsDispatchesRepliesAndQuitsOnReply16) {
  fs::path data = TempDir();
  // A copy of the demo with its shipped content packed fresh, as the demo script does.
  fs::path demo = TempDir() / "demo";
  fs::copy(ArboTest::SourceDir() / "demo", demo, fs::copy_options::recursive);
  fs::remove_all(demo / "StreamingAssets");
  ASSERT_TRUE(Arbo::PackContent((demo / "content-src").string(), (demo / "StreamingAssets/AssetBundle/mainapp").string()));
  LogCapture log;
  // Paced frames: the content copy runs on worker threads and ends within a few of them.
  int code = RunApp({demo.string(), "--data", data.string(), "--script", (demo / "script.txt").string(), "--frames",
                     "600", "--realtime"});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(log.Has("Demo: root object '_TGLibraryArbo_' is up"));
  EXPECT_TRUE(log.Has("Demo: interstitial started, listener volume 0"));
  EXPECT_TRUE(log.Has("Demo: dialog answered, tag 5, value Y"));
  EXPECT_TRUE(log.Has("Demo: main content ready, version 1"));
  EXPECT_TRUE(log.Has("Demo: instantiated GameLaunch from a package"));
  EXPECT_TRUE(log.Has("android_callaction_void: 16, param:"));
  // Reply 16 ended the run long before the frame limit.
  EXPECT_TRUE(log.Has("Run ended at frame 22 with exit code 0"));
  fs::remove_all(data);
  fs::remove_all(demo.parent_path());
}

TEST(RunnerTest, FrameLimitEndsARunWithoutQuit) {
  fs::path data = TempDir();
  fs::path demo = ArboTest::SourceDir() / "demo";
  LogCapture log;
  EXPECT_EQ(RunApp({demo.string(), "--data", data.string(), "--frames", "30"}), 0);
  EXPECT_TRUE(log.Has("Run ended at frame 30"));
  fs::remove_all(data);
}

TEST(RunnerTest, FatalStartErrorsExitWithTwo) {
  fs::path dir = TempDir();
  EXPECT_EQ(RunApp({(dir / "missing").string()}), 2);
  fs::create_directories(dir / "app");
  std::ofstream(dir / "app" / "app.json") << "{ not json";
  EXPECT_EQ(RunApp({(dir / "app").string(), "--data", (dir / "data").string()}), 2);
  std::ofstream(dir / "app" / "app.json") << R"({"firstScene": "Nowhere"})";
  EXPECT_EQ(RunApp({(dir / "app").string(), "--data", (dir / "data").string()}), 2);
  fs::remove_all(dir);
}

TEST(RunnerTest, BadArgumentsAreRefused) {
  Arbo::RunOptions options;
  std::string error;
  EXPECT_FALSE(Arbo::Runner::ParseArgs({}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--frames", "many"}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--bogus"}, options, error));
  EXPECT_FALSE(Arbo::Runner::ParseArgs({"demo", "--script", "/no/such/file"}, options, error));
}
