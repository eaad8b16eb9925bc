#pragma once
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/RunScript.h"

namespace Engine {
class Runtime;
class SdlWindow;
class SimulatedPlugin;
}

namespace Arbo {

struct RunOptions {
  std::string appDir;
  std::string dataDir;      // empty: APPDIR/.arbo-data
  bool fresh = false;       // empty the data folder first, when DataFolder allows it
  int maxFrames = -1;       // stop after this many frames (-1: no limit)
  double maxSeconds = -1;   // stop after this much virtual time, or when Lua still runs after as
                            // much wall-clock time (-1: no limit)
  bool realtime = false;    // pace frames on the wall clock; "arbo run" sets it unless --fast
  bool quiet = false;       // do not print the log
  bool everyLine = false;   // print every log line, also while the app's log is off (--log)
  bool strict = false;      // exit 1 when the run wrote an error line (a reported Lua error is one)
  std::FILE* out = stdout;  // where the log is printed: info lines, the rest to errors
  std::FILE* errors = stderr;
  std::string server;       // catalogue server base (no trailing "/"); empty: the app's settings
  std::string audioOut;     // write the mix to this WAV file; empty: the sound goes nowhere
  int screenWidth = 1280;   // the screen the runtime reports, screenshots and the window have
  int screenHeight = 720;
  struct Screenshot {
    int frame;          // saved at the end of this frame (or this many frames after the scene loaded)
    std::string path;   // a PNG file
    std::string scene;  // empty, or the scene whose first load the frame counts from
  };
  std::vector<Screenshot> screenshots;
  bool window = false;      // show the run in a desktop window (real time), with its input and sound
  std::vector<ScriptEvent> events;
};

// The app on a desktop, headless: boots APPDIR's first scene and steps frames
// until the app quits or a limit is reached. Answers the process exit code.
class Runner {
 public:
  explicit Runner(RunOptions options);
  ~Runner();
  // Boots, steps frames until the app quits or a limit is reached, and finishes.
  int Run();

  // The same in steps, for callers that watch the frames (the benchmarks).
  // Start boots (false with the reason); Step runs one frame with the events due
  // (false, running nothing, once the app quit or a limit is reached); Finish
  // saves the settings, logs the end and why, and answers the exit code.
  bool Start(std::string& error);
  bool Step();
  int Finish();

  // Parses "arbo run" arguments (after "run"); false with a message on a bad one.
  // A flag sets only what it names: out's own values are the defaults (fast for a
  // RunOptions as made; "arbo run" starts from real time).
  static bool ParseArgs(const std::vector<std::string>& args, RunOptions& out, std::string& error);
  // "arbo run"'s flags, their setters filling out.
  static Command CommandSpec(RunOptions& out);

 private:
  // Why the run ends; Running while it goes on (or its caller stopped stepping).
  enum class End { Running, AppQuit, WallClock, Frames, Seconds, WindowClosed };

  bool Boot(std::string& error);
  bool OpenWindow(const std::string& title, std::string& error);
  void TakeScreenshots(int frame);
  // The frame a screenshot is due at the end of; -1 while its scene has not loaded.
  int DueFrame(const RunOptions::Screenshot& shot) const;
  void Apply(const ScriptEvent& e);
  End EndReached() const;

  RunOptions mOptions;
  // Made before the runtime and freed after it: the runtime's device draws on its context.
  std::unique_ptr<Engine::SdlWindow> mWindow;
  std::unique_ptr<Engine::Runtime> mRuntime;
  std::shared_ptr<Engine::SimulatedPlugin> mPlugin;  // the run's plug-in, whose answers the script may change
  // The catalogue servers before --server replaced them, put back when the run ends.
  std::string mSavedProductionServer, mSavedDebugServer;
  std::unique_ptr<RunLog> mLog;
  bool mStarted = false;  // booted well
  End mEnd = End::Running;
  size_t mNextEvent = 0;
  std::vector<bool> mShotTaken;  // per screenshot, in their order
  // Where each scene first finished loading, for the screenshots that count from a scene.
  std::map<std::string, int> mSceneLoadedAt;
  std::chrono::steady_clock::time_point mFrameStart;
};

}  // namespace Arbo
