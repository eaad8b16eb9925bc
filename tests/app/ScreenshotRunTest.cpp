/*
 * Checks the screenshots of a run from two sides: what a real run writes and prints, and how the
 * flags that ask for them are read. The fixture tests give a small app to RunCli, then read back
 * the exit code, both output streams and the PNG files, all below a temporary folder made anew for
 * each test. The two table tests need no such folder: accepted flags go straight to
 * Runner::ParseArgs so that the options can be compared, while refused ones go through RunCli so
 * that the exit code and the usage text are checked too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "tests/app/RunCli.h"
#include "tests/app/ScreenApp.h"
#include "tests/support/ReferencePicture.h"

namespace {

namespace fs = std::filesystem;
using ArboTest::kScreenAppClear;
using ArboTest::ReadPng;
using ArboTest::RunCli;

class ScreenshotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "arbo-shot-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in place, so tmpl must be a writable
    // string and not a constant; mRoot keeps its own copy after tmpl is gone.
    mRoot = mkdtemp(tmpl.data());
    mApp = ArboTest::ScreenApp(mRoot).string();
  }
  void TearDown() override { fs::remove_all(mRoot); }
  // Puts the shared arguments before the test's own flags. The data folder lies below mRoot, so
  // TearDown removes it with the rest, and a test that calls this twice uses the same data folder
  // both times.
  ArboTest::Outcome Run(std::vector<std::string> flags) {
    std::vector<std::string> args = {"run", mApp, "--fast", "--data", (mRoot / "data").string()};
    args.insert(args.end(), flags.begin(), flags.end());
    return RunCli(args);
  }
  fs::path mRoot;
  std::string mApp;
};

// The corners and the middle of a screenshot, each in the camera's clear colour.
void ExpectClearColour(const Engine::PixelImage& shot) {
  // The last pixel of a row is width - 1, so a 96 x 54 picture is checked at (0, 0), (95, 0), (0,
  // 53), (95, 53) and (48, 27). EXPECT lets one call report every wrong point.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {0, 0}, {shot.width - 1, 0}, {0, shot.height - 1}, {shot.width - 1, shot.height - 1}, {shot.width / 2, shot.height / 2}})
    EXPECT_TRUE(ArboTest::PixelNear(shot, x, y, kScreenAppClear)) << x << ", " << y;
}

TEST_F(ScreenshotRun, AScreenshotIsAPngOfTheScreenSizeInTheCamerasClearColour) {
  const fs::path file = mRoot / "shot.png";
  // Frame 2 of 4 is asked for, so the run has to go on after the shot. The size differs from the
  // default 1280 x 720, which shows that --screen reaches the picture.
  const auto o = Run({"--frames", "4", "--screen", "96x54", "--screenshot", "2:" + file.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("ScreenCapture: wrote \"" + file.string() + "\" (96 x 54)"), std::string::npos) << o.out;
  const Engine::PixelImage shot = ReadPng(file);
  // The sizes are asserted before the pixels are read, since an empty picture would make
  // ExpectClearColour ask for pixel -1.
  ASSERT_EQ(shot.width, 96);
  ASSERT_EQ(shot.height, 54);
  ExpectClearColour(shot);
}

TEST_F(ScreenshotRun, TwoScreenshotsWriteTwoFilesAndARelativeFileIsOfTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is kept here and put back after the
  // run.
  const fs::path before = fs::current_path();
  fs::create_directories(mRoot / "here");
  fs::current_path(mRoot / "here");
  // The later frame is named first on purpose: the order of the two output lines can then come
  // only from the frame numbers.
  const auto o = Run({"--frames", "5", "--screen", "40x30", "--screenshot", "4:late.png", "--screenshot",
                      "1:" + (mRoot / "early.png").string()});
  // This stands before the first ASSERT, which would leave the test at once and strand the
  // following tests in a folder that TearDown deletes.
  fs::current_path(before);
  ASSERT_EQ(o.code, 0) << o.err;
  for (const fs::path& file : {mRoot / "here/late.png", mRoot / "early.png"}) {
    const Engine::PixelImage shot = ReadPng(file);
    ASSERT_EQ(shot.width, 40) << file;
    ASSERT_EQ(shot.height, 30) << file;
    ExpectClearColour(shot);
  }
  // The earlier frame's shot is written first, whatever the flags' order.
  EXPECT_LT(o.out.find("early.png"), o.out.find("late.png")) << o.out;
}

TEST_F(ScreenshotRun, AFrameTheRunNeverReachesIsSaidAtTheEndAndNothingIsWritten) {
  const fs::path file = mRoot / "never.png";
  // Frame 10 of a run of 3 frames is no error: the exit code stays 0 and only a warning tells of
  // it.
  const auto o = Run({"--frames", "3", "--screenshot", "10:" + file.string()});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_FALSE(fs::exists(file));
  const std::string line = "Screenshot of frame 10 not taken: the run ended at frame 3 (\"" + file.string() + "\")";
  // The newline in the searched text pins the end of the line, so nothing may follow the file's
  // name. The warning goes to the error stream, the end line below to the normal output.
  EXPECT_NE(o.err.find("[Warning] " + line + "\n"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("Run ended at frame 3 with exit code 0: frame limit reached"), std::string::npos) << o.out;
}

TEST_F(ScreenshotRun, AShotCountingFromASceneWaitsForItsLoad) {
  // One file for each outcome: taken in time; due in frame 1 + 3 = 4, after the run's end; and
  // counting from a scene that never loads.
  const fs::path shot = mRoot / "after.png", late = mRoot / "late.png", never = mRoot / "never.png";
  // The first scene loads in frame 1: two frames later is frame 3, the run's last.
  const auto o = Run({"--frames", "3", "--screen", "40x30", "--screenshot", "Shot+2:" + shot.string(), "--screenshot",
                      "Shot+3:" + late.string(), "--screenshot", "Elsewhere+1:" + never.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  ExpectClearColour(ReadPng(shot));
  EXPECT_FALSE(fs::exists(late));
  EXPECT_FALSE(fs::exists(never));
  // The two reasons are worded differently, and "frames" stays plural even after 1; the texts are
  // compared character by character.
  for (const std::string& line :
       {"Screenshot 3 frames after the scene \"Shot\" loaded not taken: the run ended at frame 3 (\"" + late.string() + "\")",
        "Screenshot 1 frames after the scene \"Elsewhere\" loaded not taken: the scene never loaded; the run ended at "
        "frame 3 (\"" + never.string() + "\")"})
    EXPECT_NE(o.err.find("[Warning] " + line + "\n"), std::string::npos) << line << "\n" << o.err;
}

TEST_F(ScreenshotRun, ARunWithoutScreenshotsOrWindowOpensNoDevice) {
  const auto o = Run({"--frames", "3", "--log"});
  ASSERT_EQ(o.code, 0) << o.err;
  // Both streams are joined, so the line is missed in neither.
  EXPECT_EQ((o.out + o.err).find("Render: "), std::string::npos) << o.out << o.err;
  // The counter-check: the same run with a screenshot does print a "Render: " line, so the search
  // above cannot pass merely because that wording changed.
  const auto shot = Run({"--frames", "3", "--log", "--screenshot", "2:" + (mRoot / "s.png").string()});
  EXPECT_NE(shot.out.find("Render: drawing on "), std::string::npos) << shot.out << shot.err;
}

// One accepted command line and the options it must give.
struct ScreenCase {
  std::vector<std::string> args;
  int width, height;
  std::vector<std::pair<int, std::string>> shots;  // frame, the file's name
  bool window, realtime;
  // The default lets the rows whose shots count from the run's start leave this out.
  std::vector<std::string> scenes = {};  // the scene each shot counts from, when any
};

TEST(RunScreenFlags, ParseTheScreenTheScreenshotsAndTheWindow) {
  const fs::path here = fs::current_path();
  // The words start at the app, without "run", as ParseArgs takes them. The rows also fix some
  // less obvious rules: 16384 is still a valid side, ".PNG" counts as ".png", --window turns
  // realtime on by itself, and in "a+b+2" only the last plus separates the scene "a+b" from the
  // number 2.
  const ScreenCase cases[] = {
      {{"app"}, 1280, 720, {}, false, false},
      {{"app", "--screen", "640x480"}, 640, 480, {}, false, false},
      {{"app", "--screen", "1x16384"}, 1, 16384, {}, false, false},
      {{"app", "--screenshot", "60:a.png", "--screenshot", "1:/tmp/b.PNG"}, 1280, 720, {{60, "a.png"}, {1, "/tmp/b.PNG"}}, false, false},
      {{"app", "--screenshot", "Loading+30:c.png", "--screenshot", "a+b+2:d.png"}, 1280, 720, {{30, "c.png"}, {2, "d.png"}}, false, false, {"Loading", "a+b"}},
      {{"app", "--window"}, 1280, 720, {}, true, true},
      {{"app", "--realtime", "--window"}, 1280, 720, {}, true, true},
      {{"app", "--window", "--screen", "320x200"}, 320, 200, {}, true, true},
  };
  for (const ScreenCase& c : cases) {
    // Fresh options for each row, so that no value of an earlier row can satisfy a later one.
    Arbo::RunOptions options;
    std::string error;
    ASSERT_TRUE(Arbo::Runner::ParseArgs(c.args, options, error)) << c.args.back() << ": " << error;
    EXPECT_EQ(options.screenWidth, c.width) << c.args.back();
    EXPECT_EQ(options.screenHeight, c.height) << c.args.back();
    EXPECT_EQ(options.window, c.window) << c.args.back();
    EXPECT_EQ(options.realtime, c.realtime) << c.args.back();
    // Asserted, since the loop below indexes both lists by the same i.
    ASSERT_EQ(options.screenshots.size(), c.shots.size()) << c.args.back();
    for (size_t i = 0; i < c.shots.size(); ++i) {
      EXPECT_EQ(options.screenshots[i].frame, c.shots[i].first);
      // Joining an absolute path to a folder gives the absolute path alone, so one expression
      // serves both "a.png", expected below the current folder, and "/tmp/b.PNG", expected
      // unchanged.
      EXPECT_EQ(fs::path(options.screenshots[i].path), (here / c.shots[i].second).lexically_normal());
      EXPECT_EQ(options.screenshots[i].scene, i < c.scenes.size() ? c.scenes[i] : "") << c.shots[i].second;
    }
  }
}

TEST(RunScreenFlags, BadScreenScreenshotAndWindowFlagsAreUsageErrors) {
  // The flags after "run app" and a piece of the expected error. The fuller messages stand once
  // for each flag; the other rows check only the end that quotes the refused value. Forms that
  // strtol would let pass, such as "+5" or a leading space, are refused here, and so is 16385, one
  // above the limit. Rows ending in a newline demand that nothing follows, and --window and --fast
  // are tried in both orders.
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--screen", "0x720"}, "--screen needs a size WxH of 1 to 16384 pixels a side, not '0x720'"},
      {{"--screen", "1280x0"}, "not '1280x0'"},
      {{"--screen", "1280"}, "not '1280'"},
      {{"--screen", "1280x"}, "not '1280x'"},
      {{"--screen", "x720"}, "not 'x720'"},
      {{"--screen", "-5x720"}, "not '-5x720'"},
      {{"--screen", "+5x720"}, "not '+5x720'"},
      {{"--screen", " 5x720"}, "not ' 5x720'"},
      {{"--screen", "12.5x720"}, "not '12.5x720'"},
      {{"--screen", "16385x720"}, "not '16385x720'"},
      {{"--screen", "99999999999x720"}, "not '99999999999x720'"},
      {{"--screen", "1280X720"}, "not '1280X720'"},
      {{"--screen"}, "--screen needs a size WxH\n"},
      {{"--screenshot", "60"}, "--screenshot needs N:FILE or SCENE+N:FILE (N from 1, a file ending in .png), not '60'"},
      {{"--screenshot", "0:a.png"}, "not '0:a.png'"},
      {{"--screenshot", "-1:a.png"}, "not '-1:a.png'"},
      {{"--screenshot", "x:a.png"}, "not 'x:a.png'"},
      {{"--screenshot", "5:a.jpg"}, "not '5:a.jpg'"},
      {{"--screenshot", "5:"}, "not '5:'"},
      {{"--screenshot", "5:.png"}, "not '5:.png'"},
      {{"--screenshot", ":a.png"}, "not ':a.png'"},
      {{"--screenshot", "+5:a.png"}, "not '+5:a.png'"},
      {{"--screenshot", "Loading+0:a.png"}, "not 'Loading+0:a.png'"},
      {{"--screenshot", "Loading+:a.png"}, "not 'Loading+:a.png'"},
      {{"--screenshot"}, "--screenshot needs N:FILE or SCENE+N:FILE\n"},
      {{"--window", "--fast"}, "arbo run: --window and --fast exclude each other\n"},
      {{"--fast", "--window"}, "arbo run: --window and --fast exclude each other\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"run", "app"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto o = RunCli(args);
    // Exit code 2 stands for a usage error. Rows for a missing value hold one word only, hence the
    // size check before args[1] is printed.
    EXPECT_EQ(o.code, 2) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("usage: arbo run APPDIR"), std::string::npos) << o.err;
  }
}

}  // namespace
