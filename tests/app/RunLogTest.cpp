// The run's log as "arbo run" prints and judges it, over the real engine log.
#include "app/RunLog.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "content/downloads/WebRequestDownloadTest.h"
#include "engine/core/Log.h"
#include "luahost/GameLaunchRoutine.h"

namespace {

using Arbo::RunLog;
using Engine::Log;
using Engine::LogLevel;

// A RunLog printing into two texts, read once it is gone.
class Printed {
 public:
  // open_memstream fills the text and its size when the stream is flushed or closed, so neither is
  // read before Finish has closed both streams.
  explicit Printed(RunLog::Show show) {
    mOutStream = open_memstream(&mOutText, &mOutSize);
    mErrStream = open_memstream(&mErrText, &mErrSize);
    log = std::make_unique<RunLog>(show, mOutStream, mErrStream);
  }
  // Finish has to come before the frees, because closing the streams still writes to the buffers.
  // The log switch is shared by the whole process, so it is turned back on for the next test.
  ~Printed() {
    Finish();
    std::free(mOutText);
    std::free(mErrText);
    Log::SetEnabled(true);
  }
  // Ends the RunLog and answers what it printed: standard output, then "|", then errors.
  std::string Finish() {
    // The first call does the work and later ones return the kept text, so a test may call Finish
    // and the destructor may call it again.
    if (log) {
      // The RunLog goes before its streams are closed, since it holds them and may print until it
      // is gone.
      log.reset();
      std::fclose(mOutStream);
      std::fclose(mErrStream);
      mText = std::string(mOutText, mOutSize) + "|" + std::string(mErrText, mErrSize);
    }
    return mText;
  }

  std::unique_ptr<RunLog> log;

 private:
  std::FILE* mOutStream = nullptr;
  std::FILE* mErrStream = nullptr;
  char* mOutText = nullptr;
  char* mErrText = nullptr;
  size_t mOutSize = 0, mErrSize = 0;
  std::string mText;
};

const std::string kSettingsNote = std::string("[Info] ") + RunLog::kSettingsNote + "\n";
const std::string kSwitchedNote = std::string("[Info] ") + RunLog::kSwitchedNote + "\n";

// Each row is judged by the difference it makes to the count, so the rows share one RunLog and do
// not depend on each other's totals. The two notices with text added at the end count as errors
// again: a prefix is not enough.
TEST(RunLogTest, CountsEveryErrorLineWhateverTheSwitchButTheSystemsNotices) {
  Printed printed(RunLog::Show::Nothing);
  RunLog& log = *printed.log;
  const struct {
    LogLevel level;
    std::string message;
    bool logOn;
    int64_t counted;  // what the line adds
  } lines[] = {
      {LogLevel::Error, "a fault", true, 1},
      {LogLevel::Error, "a fault while the log is off", false, 1},
      {LogLevel::Warning, "a warning", true, 0},
      {LogLevel::Info, "a line", false, 0},
      {LogLevel::Error, GameLaunchRoutine::kLogOnNotice, true, 0},
      {LogLevel::Error, GameLaunchRoutine::kLogOffNotice, true, 0},
      {LogLevel::Error, GameLaunchRoutine::kLogOffNotice, false, 0},
      {LogLevel::Error, WebRequestDownloadTest::kFinishedNotice, true, 0},
      // A notice is matched whole.
      {LogLevel::Error, std::string(GameLaunchRoutine::kLogOnNotice) + " and a fault", true, 1},
      {LogLevel::Error, std::string(WebRequestDownloadTest::kFinishedNotice) + "!", true, 1},
  };
  for (const auto& line : lines) {
    const int64_t before = log.Errors();
    Log::SetEnabled(line.logOn);
    Log::Write(line.level, line.message);
    // Turned on again after each row, so that no row leaves the switch off for what follows.
    Log::SetEnabled(true);
    EXPECT_EQ(log.Errors() - before, line.counted) << line.message;
  }
  EXPECT_EQ(printed.Finish(), "|");
}

TEST(RunLogTest, TheSettingsNoteComesBeforeTheLinesThatWaitedForIt) {
  Printed printed(RunLog::Show::AsSwitched);
  Log::Info("booting");
  Log::Warning("a warning at boot");
  // Lines written before this call are held back, since the note must come first and whether it is
  // needed is known only now. Both boot lines then go out, the warning to the error stream.
  printed.log->Begin(true);
  Log::Info("running");
  Log::SetEnabled(false);
  Log::Info("hidden");
  Log::Error("hidden fault");
  // The runner's own lines are printed although the switch is off, while the two lines logged just
  // before stay hidden.
  printed.log->Say(LogLevel::Info, "the runner's own line");
  Log::SetEnabled(true);
  Log::Info("back on");
  // What is logged from here on is not printed, although the log is on.
  printed.log->Close();
  Log::Info("after the close");
  EXPECT_EQ(printed.Finish(), kSettingsNote +
                                  "[Info] booting\n"
                                  "[Info] running\n"
                                  "[Info] the runner's own line\n"
                                  "[Info] back on\n"
                                  "|[Warning] a warning at boot\n");
}

// Without the settings note the reader has had no warning, so the note takes the place of the
// first hidden line. The second hidden line and the second time the log goes off add nothing.
TEST(RunLogTest, ALogThatGoesOffWithoutTheSettingsNoteSaysSoOnceWhenItFirstHidesALine) {
  Printed printed(RunLog::Show::AsSwitched);
  printed.log->Begin(false);
  Log::Info("shown");
  Log::SetEnabled(false);
  Log::Info("hidden");
  Log::Info("hidden too");
  Log::SetEnabled(true);
  Log::Info("shown again");
  Log::SetEnabled(false);
  Log::Info("hidden again");
  EXPECT_EQ(printed.Finish(), "[Info] shown\n" + kSwitchedNote + "[Info] shown again\n|");
}

TEST(RunLogTest, EveryLineShowsWhatTheSwitchHidesAndNeedsNoNote) {
  Printed printed(RunLog::Show::Every);
  // The settings turn the log off here too, but since no line is hidden, no note is due.
  printed.log->Begin(true);
  Log::SetEnabled(false);
  Log::Info("hidden from subscribers");
  Log::Error("a fault");
  Log::SetEnabled(true);
  EXPECT_EQ(printed.log->Errors(), 1);
  EXPECT_EQ(printed.Finish(), "[Info] hidden from subscribers\n|[Error] a fault\n");
}

TEST(RunLogTest, NothingPrintsNothingAndStillCounts) {
  Printed printed(RunLog::Show::Nothing);
  printed.log->Begin(true);
  Log::Error("a fault");
  // Show::Nothing silences even the runner's own line, which AsSwitched prints with the log off.
  printed.log->Say(LogLevel::Info, "the runner's own line");
  EXPECT_EQ(printed.log->Errors(), 1);
  EXPECT_EQ(printed.Finish(), "|");
}

TEST(RunLogTest, AStartThatFailedBeforeBeginStillPrintsWhatWaited) {
  Printed printed(RunLog::Show::AsSwitched);
  Log::Error("why the start failed");
  // Close without Begin must still let the held lines out, or the reason for a failed start would
  // be lost. No note is printed, and the teardown line after it is dropped.
  printed.log->Close();
  Log::Info("the teardown");
  EXPECT_EQ(printed.Finish(), "|[Error] why the start failed\n");
}

}  // namespace
