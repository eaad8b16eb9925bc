#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/RunScript.h"

namespace Engine {
class Runtime;
}

namespace Arbo {

struct RunOptions {
  std::string appDir;
  std::string dataDir;      // empty: APPDIR/.arbo-data
  int maxFrames = -1;       // stop after this many frames (-1: no limit)
  double maxSeconds = -1;   // stop after this much virtual time (-1: no limit)
  bool realtime = false;    // pace frames on the wall clock
  bool quiet = false;       // do not print the log
  std::vector<ScriptEvent> events;
};

// The app on a desktop, headless: boots APPDIR's first scene and steps frames
// until the app quits or a limit is reached. Answers the process exit code.
class Runner {
 public:
  explicit Runner(RunOptions options);
  ~Runner();
  int Run();

  // Parses "arbo run" arguments (after "run"); false with a message on a bad one.
  static bool ParseArgs(const std::vector<std::string>& args, RunOptions& out, std::string& error);

 private:
  bool Boot(std::string& error);
  void Apply(const ScriptEvent& e);

  RunOptions mOptions;
  std::unique_ptr<Engine::Runtime> mRuntime;
  int mLogSubscription = 0;
};

}  // namespace Arbo
