/*
 * Runs the app in a real SDL window, drawn on a virtual X server that each fixture test starts for
 * itself. WindowRun points the environment at that server, and its tests judge whole runs by their
 * output and screenshot. SteppedWindowRun holds the Runner itself, so that a test can push SDL
 * events between frames: Begin comes first, then pushes and steps, then Finish, which returns the
 * printed text. The last test uses no server and checks that a window run without a display is
 * refused.
 */
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "tests/app/RunCli.h"
#include "tests/app/ScreenApp.h"
#include "tests/support/ReferencePicture.h"

// POSIX leaves this declaration to the program; Start passes it on so that the server inherits the
// environment.
extern char** environ;

// SDL's video start-up asks D-Bus, whose library keeps a block for the
// process's life: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus\n"; }

namespace {

namespace fs = std::filesystem;
using ArboTest::kScreenAppClear;
using ArboTest::ReadPng;
using ArboTest::RunCli;

// Xvfb on a display number of its own choosing, for one test.
class VirtualDisplay {
 public:
  static bool Available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }
  // Starts the server; false when it did not come up.
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The server gets the pipe's write end as a number in its arguments. That works because a
    // descriptor from pipe() stays open, under the same number, in the spawned program.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x720x24", "-nolisten", "tcp"};
    // These pointers lead into the strings of words, so words must stay unchanged until the spawn
    // is done. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The server must hold the only write end left. With this copy open, the read below would wait
    // for ever if the server died without writing.
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      // After a failed spawn the value of mPid is unspecified; -1 keeps the destructor from
      // signalling some other process.
      mPid = -1;
      return false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    // Reads one byte at a time up to the newline, so "7\n" gives "7" and then the display ":7". If
    // the server ends first, read returns 0, the number stays empty and Start fails; mPid is still
    // set then, and the destructor clears the process away.
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    mDisplay = ":" + number;
    return true;
  }
  ~VirtualDisplay() {
    // kill() takes 0 and -1 as whole groups of processes, so it must not be reached without a
    // server of our own.
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    // Waiting collects the ended process and makes sure the server is gone before the next test
    // starts one.
    waitpid(mPid, nullptr, 0);
  }
  const std::string& display() const { return mDisplay; }

 private:
  pid_t mPid = -1;
  std::string mDisplay;
};

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp at once, with mRoot still empty, but TearDown runs all the same; that
    // is why it checks mRoot.
    if (!VirtualDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(mDisplay.Start()) << "Xvfb did not start";
    setenv("DISPLAY", mDisplay.display().c_str(), 1);
    // With a Wayland display in the environment SDL could open its window there and not on the
    // virtual server.
    unsetenv("WAYLAND_DISPLAY");
    // No sound card on a test machine: the dummy driver takes the mix.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string tmpl = (fs::temp_directory_path() / "arbo-window-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
    mApp = ArboTest::ScreenApp(mRoot).string();
  }
  void TearDown() override {
    if (!mRoot.empty()) fs::remove_all(mRoot);
  }
  VirtualDisplay mDisplay;
  fs::path mRoot;
  std::string mApp;
};

TEST_F(WindowRun, AFewFramesInTheWindowEndWellAndItsScreenshotShowsTheCamera) {
  const fs::path file = mRoot / "window.png";
  // Frame 5 of 8 is taken, so the window has to go on drawing after the shot. The size is smaller
  // than the server's 1280 x 720 screen.
  const auto o = RunCli({"run", mApp, "--window", "--data", (mRoot / "data").string(), "--frames", "8", "--screen",
                         "160x90", "--screenshot", "5:" + file.string(), "--log"});
  ASSERT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("Render: drawing on SDL window"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("OpenGL ES 3"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Run ended at frame 8 with exit code 0: frame limit reached"), std::string::npos) << o.out;
  const Engine::PixelImage shot = ReadPng(file);
  ASSERT_EQ(shot.width, 160);
  ASSERT_EQ(shot.height, 90);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {159, 89}, {80, 45}})
    EXPECT_TRUE(ArboTest::PixelNear(shot, x, y, kScreenAppClear)) << x << ", " << y;
}

TEST_F(WindowRun, TheSoundGoesToTheSoundDeviceOrAWarningSaysTheRunIsSilent) {
  const struct {
    const char* driver;
    bool silent;
  } cases[] = {{"dummy", false}, {"no-such-driver", true}};
  for (const auto& c : cases) {
    // Replaces the driver SetUp chose; each run then meets the sound device of its own row.
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    const auto o = RunCli({"run", mApp, "--window", "--data", (mRoot / "data").string(), "--frames", "3", "--screen",
                           "64x48", "--log"});
    EXPECT_EQ(o.code, 0) << c.driver << "\n" << o.out << o.err;
    // Comparing with c.silent checks both directions: a warning must come with the unknown driver
    // and must not come with the dummy one. The exit code is 0 in both cases.
    EXPECT_EQ(o.err.find("[Warning] Sound: ") != std::string::npos, c.silent) << c.driver << "\n" << o.err;
    if (c.silent) {
      EXPECT_NE(o.err.find("; the window run goes on silent\n"), std::string::npos) << o.err;
    }
    EXPECT_NE(o.out.find("Run ended at frame 3 with exit code 0"), std::string::npos) << c.driver << "\n" << o.out;
  }
}

// Runs a window run frame by frame, SDL events pushed between the frames.
class SteppedWindowRun : public WindowRun {
 protected:
  // Fills the options by hand, without ParseArgs, so realtime has to be set here; on the command
  // line --window brings it along.
  void Begin() {
    mOptions.appDir = mApp;
    mOptions.dataDir = (mRoot / "data").string();
    mOptions.window = true;
    mOptions.realtime = true;
    mOptions.screenWidth = 200;
    mOptions.screenHeight = 100;
    // The output collects in memory, with errors in the same text. mText and mSize are only valid
    // once the stream is flushed or closed.
    mOptions.out = open_memstream(&mText, &mSize);
    mOptions.errors = mOptions.out;
    mRunner = std::make_unique<Arbo::Runner>(mOptions);
    std::string error;
    ASSERT_TRUE(mRunner->Start(error)) << error;
    // The window's own first events (shown, focus, the pointer entering) pass first.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(mRunner->Step());
  }
  // The order matters: the runner is finished and destroyed while its stream is still open,
  // closing the stream then settles mText and mSize, and the text is copied before the buffer,
  // which is ours to free, goes.
  std::string Finish() {
    mRunner->Finish();
    mRunner.reset();
    std::fclose(mOptions.out);
    std::string text(mText, mSize);
    std::free(mText);
    return text;
  }
  // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on failure, so only 1 will do.
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = 0;
    return e;
  }
  // The position is a fraction of the window, measured from its top-left corner, unlike the pixels
  // of a mouse event.
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
  }
  Arbo::RunOptions mOptions;
  std::unique_ptr<Arbo::Runner> mRunner;
  char* mText = nullptr;
  size_t mSize = 0;
};

TEST_F(SteppedWindowRun, MouseFingersAndKeysFromTheWindowReachTheInputOfTheNextFrame) {
  Begin();
  // The window is the screen's size: its top-left (20, 30) is the screen's (20, 70) from the bottom-left.
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 30));
  // An event pushed before a step shows in the input of that very step, so each group of pushes is
  // followed by one step and its checks.
  ASSERT_TRUE(mRunner->Step());
  EXPECT_TRUE(Engine::Input::GetMouseButtonDown(0));
  EXPECT_EQ(Engine::Input::mousePosition().x, 20);
  EXPECT_EQ(Engine::Input::mousePosition().y, 70);
  Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 30));
  // SDL counts the left button as 1 and the right one as 3; the engine's numbers for them are 0
  // and 1.
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // SDL gives the wheel's turn both as a fraction and as a whole number; both say 2 here.
  wheel.wheel.preciseY = 2;
  wheel.wheel.y = 2;
  Push(wheel);
  ASSERT_TRUE(mRunner->Step());
  EXPECT_TRUE(Engine::Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Engine::Input::GetMouseButtonDown(1));
  EXPECT_EQ(Engine::Input::mouseScrollDelta().y, 2);
  // Fingers: SDL's ids become the lowest free ids, positions scale from 0..1 of the window.
  Push(Finger(SDL_FINGERDOWN, 9001, 0.5f, 0.25f));
  Push(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.5f));
  ASSERT_TRUE(mRunner->Step());
  ASSERT_EQ(Engine::Input::touchCount(), 2);
  EXPECT_EQ(Engine::Input::GetTouch(0).fingerId, 0);
  // 0.5 of the width 200 is 100. The height is turned over, as for the mouse: (1 - 0.25) * 100 =
  // 75.
  EXPECT_EQ(Engine::Input::GetTouch(0).position.x, 100);
  EXPECT_EQ(Engine::Input::GetTouch(0).position.y, 75);
  EXPECT_EQ(Engine::Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Engine::Input::GetTouch(0).phase, Engine::TouchPhase::Began);
  Push(Finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
  Push(Finger(SDL_FINGERMOTION, 42, 0.2f, 0.5f));
  ASSERT_TRUE(mRunner->Step());
  // A lifted finger still counts in the frame that reports its end, hence two touches and not one.
  ASSERT_EQ(Engine::Input::touchCount(), 2);
  EXPECT_EQ(Engine::Input::GetTouch(0).phase, Engine::TouchPhase::Ended);
  EXPECT_EQ(Engine::Input::GetTouch(1).phase, Engine::TouchPhase::Moved);
  EXPECT_EQ(Engine::Input::GetTouch(1).position.x, 40);
  // A new finger takes the id the lifted one left.
  Push(Finger(SDL_FINGERDOWN, 7, 0.9f, 0.9f));
  Push(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  Push(Key(SDL_KEYDOWN, SDLK_a));  // no key of the engine's: nothing
  ASSERT_TRUE(mRunner->Step());
  EXPECT_TRUE(Engine::Input::GetKeyDown(Engine::KeyCode::Escape));
  // Looks through all touches, since the new finger's place in the list is not taken for granted.
  // Finger 42 is still down and holds id 1, so the free id is 0.
  bool newFinger = false;
  for (const Engine::Touch& t : Engine::Input::touches()) newFinger = newFinger || (t.fingerId == 0 && t.phase == Engine::TouchPhase::Began);
  EXPECT_TRUE(newFinger);
  Push(Key(SDL_KEYUP, SDLK_ESCAPE));
  ASSERT_TRUE(mRunner->Step());
  EXPECT_TRUE(Engine::Input::GetKeyUp(Engine::KeyCode::Escape));
  // The text is not needed here, but the call also closes the stream and frees its buffer.
  Finish();
}

TEST_F(SteppedWindowRun, ClosingTheWindowQuitsTheAppAndTheEndLineSaysSo) {
  Begin();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  // Step returns false once the run is over. The closing step is not counted as a frame, so the
  // end line names frame 3, the last of the steps made in Begin.
  EXPECT_FALSE(mRunner->Step());
  const std::string log = Finish();
  EXPECT_NE(log.find("Run ended at frame 3 with exit code 0: the window was closed"), std::string::npos) << log;
}

// Uses no fixture, so it also runs on machines without Xvfb.
TEST(WindowWithoutDisplay, ARunWithoutADisplayExitsWithTwoAndSaysWhy) {
  // An empty DISPLAY must count the same as one that is not set, with the same message.
  const struct {
    const char* display;  // nullptr: unset
    const char* err;
  } cases[] = {
      {nullptr, "arbo: --window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {"", "arbo: --window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
      {":4093", "arbo: --window needs a display: "},  // no server there: SDL's own reason follows
  };
  std::string tmpl = (fs::temp_directory_path() / "arbo-nodisplay-XXXXXX").string();
  const fs::path root = mkdtemp(tmpl.data());
  const std::string app = ArboTest::ScreenApp(root).string();
  for (const auto& c : cases) {
    if (c.display) setenv("DISPLAY", c.display, 1);
    else unsetenv("DISPLAY");
    // Both variables are looked at, so a Wayland session on the test machine would otherwise
    // change the outcome.
    unsetenv("WAYLAND_DISPLAY");
    const auto o = RunCli({"run", app, "--window", "--frames", "2", "--data", (root / "data").string()});
    EXPECT_EQ(o.code, 2) << (c.display ? c.display : "unset");
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    // The refusal comes before the run begins, so there must be no end line.
    EXPECT_EQ(o.out.find("Run ended"), std::string::npos) << o.out;
  }
  fs::remove_all(root);
}

}  // namespace
