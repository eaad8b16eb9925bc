/*
 * Checks an in-game debug overlay: log messages sorted into capped buffers, the touches and clicks
 * that open it and work its windows, and the commands behind its buttons. Messages come in through
 * Engine::Log and input through injected touches and clicks, with steps to let the overlay react.
 * One overlay lives at a time, whether it is added by hand or made by Daddy::Instance(), and a
 * second one destroys itself. The buffers belong to the overlay, so it has to exist before a
 * message is logged.
 */
#include <string>
#include <vector>

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/debug/Daddy.h"
#include "framework/debug/DaddyCommands.h"
#include "tests/engine/render/RenderFixture.h"

namespace {

using ArboToolBag::WhoIsYourDaddy::Daddy;
using ArboToolBag::WhoIsYourDaddy::DaddyCommandMethod;
using ArboToolBag::WhoIsYourDaddy::DaddyCommands;
using Engine::Input;
using Engine::Log;

class DaddyTest : public ArboTest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Input::Install();
  }
  Daddy* Make() { return Engine::GameObject::Create("Overlay")->AddComponent<Daddy>(); }
  static bool Has(const std::string& buffer, const std::string& text) { return buffer.find(text) != std::string::npos; }
};

TEST_F(DaddyTest, EachKindGoesToItsBufferAndToAllAndOnlyAnErrorOpens) {
  struct Case {
    const char* name;
    Engine::LogLevel level;
    bool error, warning, info, opens;
  };
  const Case cases[] = {
      {"error", Engine::LogLevel::Error, true, false, false, true},
      {"warning", Engine::LogLevel::Warning, false, true, false, false},
      {"info", Engine::LogLevel::Info, false, false, true, false},
  };
  Daddy* d = Make();
  for (const Case& c : cases) {
    d->ClearLogs();
    // The first row's error opens the overlay; left open, it would fail the rows that expect it
    // closed.
    d->isOpen = false;
    Log::Write(c.level, std::string("probe-") + c.name);
    const std::string probe = std::string("<b>probe-") + c.name + "</b>";
    EXPECT_EQ(Has(d->errorLog, probe), c.error) << c.name;
    EXPECT_EQ(Has(d->warningLog, probe), c.warning) << c.name;
    EXPECT_EQ(Has(d->normalLog, probe), c.info) << c.name;
    EXPECT_TRUE(Has(d->allLog, probe)) << c.name;
    EXPECT_EQ(d->isOpen, c.opens) << c.name;
  }
  Log::Error("probe-error");
  EXPECT_TRUE(Has(d->errorLog, ":\n<color=red><b>probe-error</b>\n<size=14></size>\n\n</color>"));
  d->ClearLogs();
  EXPECT_TRUE(d->errorLog.empty() && d->warningLog.empty() && d->normalLog.empty() && d->allLog.empty());
}

TEST_F(DaddyTest, EveryBufferKeepsItsNewest64KiB) {
  Daddy* d = Make();
  const std::string line(1000, 'x');
  // About 200,000 bytes go into 65,536. #100 is followed by 99 more entries of over 1,000 bytes,
  // so it has to be gone.
  for (int i = 0; i < 200; ++i) Log::Warning(line + "#" + Engine::Format::Int(i));
  for (const std::string* b : {&d->warningLog, &d->allLog}) {
    EXPECT_LE(b->size(), Daddy::kBufferBytes);
    EXPECT_GT(b->size(), Daddy::kBufferBytes - 2000);
    EXPECT_TRUE(Has(*b, "#199</b>"));
    EXPECT_FALSE(Has(*b, "#100</b>"));
  }
}

TEST_F(DaddyTest, KeepingTheNewestBytesNeverCutsACharacter) {
  struct Case {
    std::string text;
    size_t keep;
    std::string kept;
  };
  // The third text is five bytes long. Keeping 3 would start at index 2, inside the character at 1
  // to 3, so the start moves on to index 4 and b alone is left; keeping 4 starts at index 1, on
  // the character's first byte. The literal is split before b because b is a hex digit and would
  // join the escape.
  const Case cases[] = {
      {"abcdef", 10, "abcdef"},
      {"abcdef", 3, "def"},
      {"a\xE4\xB8\xAD" "b", 3, "b"},  // the cut falls inside the three bytes of one character
      {"a\xE4\xB8\xAD" "b", 4, "\xE4\xB8\xAD" "b"},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    ArboToolBag::WhoIsYourDaddy::KeepNewest(buffer, c.keep);
    EXPECT_EQ(buffer, c.kept) << c.text << " " << c.keep;
  }
}

TEST_F(DaddyTest, MoreThanFiveFingersOpenTheOverlay) {
  struct Case {
    int fingers;
    bool opens;
  };
  for (const Case c : {Case{1, false}, Case{5, false}, Case{6, true}, Case{7, true}}) {
    Daddy* d = Make();
    for (int f = 0; f < c.fingers; ++f) Input::InjectTouchDown(f, {10.0f + static_cast<float>(f), 10});
    Step();
    EXPECT_EQ(d->isOpen, c.opens) << c.fingers;
    // Fingers left down would count toward the next row.
    for (int f = 0; f < c.fingers; ++f) Input::InjectTouchUp(f, {10.0f + static_cast<float>(f), 10});
    Step();
    // The step completes the destruction; with the old overlay still there, the next one made
    // would destroy itself.
    Engine::Destroy(d->gameObject());
    Step();
  }
}

TEST_F(DaddyTest, TheScanMakesButtonsOfParameterlessCommandsAndRefusesOthers) {
  // Has to be added before Make(), because the overlay scans for commands as it wakes.
  Daddy::ExtraCommandMethodsForTests.Value().push_back({"Probe", "TakesText", {"Takes text"}, nullptr});
  Daddy* d = Make();
  EXPECT_EQ(d->inputStrs, (std::vector<std::string>{"Show log window", "Hide This"}));
  EXPECT_TRUE(LogContains("add :Show log window"));
  EXPECT_TRUE(LogContains("Method Probe.TakesText takes the wrong arguments for a rule checker."));
  // The refused method is in neither list, and the two share their order: index 1 is the hide
  // command in both.
  ASSERT_EQ(Daddy::attributes().size(), 2u);
  EXPECT_EQ(Daddy::attributes()[1].methodName, "HideMainWindow");
}

TEST_F(DaddyTest, ASecondOverlayDestroysItself) {
  Daddy* first = Make();
  Daddy* second = Make();
  EXPECT_FALSE(first->destroying);
  EXPECT_TRUE(second->destroying);
  EXPECT_TRUE(LogContains("Destroying Daddy Script, already exists..."));
  Step();
  EXPECT_EQ(Daddy::Instance(), first);
}

TEST_F(DaddyTest, InstanceMakesAScreenLoggerWithoutATemplate) {
  // With no prefab to load, Instance() logs that and builds the object itself; a later call
  // returns the same one.
  Daddy* d = Daddy::Instance();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->gameObject()->GetName(), "ScreenLogger");
  EXPECT_TRUE(LogContains("Failed to load default Daddy prefab..."));
  EXPECT_EQ(Daddy::Instance(), d);
}

TEST_F(DaddyTest, TheButtonsOfTheMainWindowRunTheirCommands) {
  Daddy* d = Daddy::Instance();
  d->isOpen = true;
  // The grid: 4 a row inside the padded area at (1, 1); "Hide This" is the second cell.
  const float cell = (static_cast<float>(kWidth) - 10 - 6) / 4;
  // The 10 is a margin of 5 on both sides, the 6 three gaps of 2. At a width of 160 a cell would
  // be 36 wide, with the centres at 24 and 62. Input counts y from the bottom, hence the height
  // minus 20 for the first row.
  const Engine::Vector2 show{6 + cell / 2, static_cast<float>(kHeight) - 20};
  const Engine::Vector2 hide{6 + cell + 2 + cell / 2, static_cast<float>(kHeight) - 20};
  Input::InjectClick(show);
  Step(3);
  EXPECT_TRUE(d->isLogWindowOpen);
  d->isLogWindowOpen = false;
  Input::InjectClick(hide);
  Step(3);
  EXPECT_FALSE(d->isOpen);
}

TEST_F(DaddyTest, TheLogWindowsClearButtonEmptiesTheBuffers) {
  Daddy* d = Daddy::Instance();
  // Also opens the overlay, so isOpen needn't be set before the log window is.
  Log::Error("to be cleared");
  d->isLogWindowOpen = true;
  Input::InjectClick({51, static_cast<float>(kHeight) - 35});  // "Clear", the first of the bar
  Step(3);
  EXPECT_FALSE(Has(d->allLog, "to be cleared"));
}

TEST_F(DaddyTest, TheOpenOverlayDarkensTheScreen) {
  ASSERT_TRUE(OpenGl());
  OrthoCamera("Camera", {1, 1, 1, 1});
  Daddy* d = Daddy::Instance();
  // The closed overlay leaves the camera's white as it is, so the grey below is the overlay's
  // doing: half of 255 is about 128.
  EXPECT_TRUE(ArboTest::PixelNear(Frame(), 81, 70, {255, 255, 255, 255}));
  d->isOpen = true;
  const Engine::PixelImage open = Frame();
  EXPECT_TRUE(ArboTest::PixelNear(open, 81, 70, {128, 128, 128, 255}, 4));  // half-opaque black
}

TEST_F(DaddyTest, TheTextCommandsStoreAndAnswer) {
  struct Case {
    std::string (*command)(const std::string&);
    const char* argument;
    const char* answer;
  };
  // The rows run in order on one store: the second sees the 5 that the first wrote, and a missing
  // key reads as 0 or empty. The argument is split at its first comma, so the value stored for
  // name is "a,b". Text that isn't a number comes back as an answer and leaves coins at 7.
  const Case cases[] = {
      {&DaddyCommands::WriteKeyIntValue, "coins,5", ">> coins : 0 --> 5"},
      {&DaddyCommands::WriteKeyIntValue, "coins,7", ">> coins : 5 --> 7"},
      {&DaddyCommands::WriteKeyStringValue, "name,a,b", ">> name :  --> a,b"},
      {&DaddyCommands::WriteKeyFloatValue, "speed,1.25", ">> speed : 0 --> 1.25"},
      {&DaddyCommands::WriteKeyIntValue, "coins,five", "Not a number: five:\n<color=red>Not a number: five</color>"},
      {&DaddyCommands::CheckGameObjectExist, "anything", ">>> DONE <<<\n"},
      {&DaddyCommands::ShowPlayingSound, "", ">> Audios:\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.command(c.argument), c.answer) << c.argument;
  EXPECT_EQ(Engine::PlayerPrefs::GetInt("coins"), 7);
  EXPECT_EQ(Engine::PlayerPrefs::GetString("name"), "a,b");
}

}  // namespace
