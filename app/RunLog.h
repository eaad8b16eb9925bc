#pragma once
// A run's log as "arbo run" prints and judges it. The printer shows the app's log
// as its switch lets it through, every line (--log) or nothing (--quiet); the
// count for --strict takes every error line, switched off or not, but the
// system's notices; and the first line says so when the app's settings turn its
// log off, since a run that goes silent looks like one that hangs.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"

namespace Arbo {

class RunLog {
 public:
  enum class Show { Nothing, AsSwitched, Every };

  // The line printed first when the app's settings asset turns its log off, and
  // the one printed when the log went off without that warning ahead.
  static constexpr const char* kSettingsNote =
      "The app's settings asset turns the log off (IsLogEnabled); run with --log to see every line";
  static constexpr const char* kSwitchedNote = "The app switched its log off; run with --log to see every line";

  // Watches the log from here; lines wait until Begin, so that the note can come first.
  RunLog(Show show, std::FILE* out, std::FILE* errors);
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Prints the settings note (when the log shown follows the switch), the
  // waiting lines, and from then on each line as it comes.
  void Begin(bool settingsTurnLogOff);
  // A line of the runner's own: logged, and printed even while the app's log is off.
  void Say(Engine::LogLevel level, const std::string& text);
  // Prints nothing more: what comes after the run's end or a failed start is not the run's.
  void Close();

  // Error lines so far, whether the switch let them through or not, notices aside.
  int64_t Errors() const;
  // True for a line the system writes at error level by design that reports no fault.
  static bool IsNotice(const std::string& message);

 private:
  // Shared with the watch, which a worker may still be calling as the RunLog goes.
  struct State;
  std::shared_ptr<State> mState;
  int mWatch = 0;
};

}  // namespace Arbo
