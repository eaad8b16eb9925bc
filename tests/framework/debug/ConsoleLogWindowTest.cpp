/*
 * Feeds log messages to a ConsoleLogWindow in a running test engine and reads back the text blocks
 * it puts under a content holder. Messages wait in two static lists, one for the text and one for
 * the kind, until the window is shown and frames are stepped; then they move into blocks, newest
 * on top. An error shows the window by itself. The window has to be woken and stepped once before
 * the first message, and a test has to step again after logging before it looks at the blocks.
 */
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaExports.h"
#include "framework/FrameworkLua.h"
#include "framework/debug/ConsoleLogWindow.h"
#include "tests/support/TestEngine.h"

// A block's text as the window sees it: any component with a text field.
class LogBlockText final : public Engine::Component {
  ARBO_TYPE(LogBlockText, Engine::Component)
 public:
  std::string text;
  static constexpr auto SerialisedFields() { return std::tuple{Engine::FieldDef{"text", &LogBlockText::text}}; }
};

// Registration happens in the static's initialiser, on the first call, so the type is unknown by
// name until something calls this.
const Engine::TypeInfo& LogBlockText::StaticType() {
  static const auto& t = Engine::TypeBuilder<LogBlockText>("LogBlockText").Done();
  return t;
}

namespace {

using Engine::Log;

class ConsoleLogWindowTest : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    Engine::Input::Install();
    // Makes the type known before the prefab below, which names it, can be loaded.
    LogBlockText::StaticType();
    WriteAppFile("Resources/ConsoleLogWindow/LogText.prefab",
                 R"({"name": "LogText", "components": [{"type": "LogBlockText"}]})");
    content = Engine::GameObject::Create("Content");
    panel = Engine::GameObject::Create("Panel");
    Engine::GameObject* go = Engine::GameObject::Create("Window");
    go->SetActive(false);  // fields set before it wakes, as a template sets them
    window = go->AddComponent<ConsoleLogWindow>();
    window->contentGo = content;
    window->panelGo = panel;
    go->SetActive(true);
    Step();  // Start subscribes
  }
  std::string BlockText(int i) { return ConsoleLogWindow::BlockText(content->GetChild(i)); }

  Engine::GameObject* content = nullptr;
  Engine::GameObject* panel = nullptr;
  ConsoleLogWindow* window = nullptr;
};

TEST_F(ConsoleLogWindowTest, AnErrorOpensTheWindowAfterAFrameWithTheMessageInRedOnTop) {
  EXPECT_FALSE(panel->activeSelf());
  Log::Info("first");
  Log::Error("broken");
  // The flag flips inside the Log::Error call, but the panel opens a frame later, so the two are
  // checked on either side of the step.
  EXPECT_TRUE(window->m_IsVisible);
  EXPECT_FALSE(panel->activeSelf());
  Step();
  EXPECT_TRUE(panel->activeSelf());
  Step();
  ASSERT_EQ(content->ChildCount(), 1);
  EXPECT_EQ(BlockText(0), "\n<color=red><b>broken</b>\n<size=20></size></color>\n<color=white><b>first</b>\n<size=20></size></color>");
  EXPECT_TRUE(ConsoleLogWindow::m_logEntries.Value().empty());
}

// A block takes further messages as long as it is below the limit when they arrive, so one with
// 9,000 characters still grows to 12,000. Four messages therefore fill a block, twelve fill three,
// and the thirteenth already lands in a reused one.
TEST_F(ConsoleLogWindowTest, BlocksFillToTenThousandCharactersAndTheOldestIsReusedOnTop) {
  struct Case {
    int messages;       // of 3,000 characters each, fed one a frame
    int blocks;         // under the content holder
    int newestInFirst;  // the message that begins the first block's text
  };
  const Case cases[] = {
      {1, 1, 0},
      {4, 1, 3},   // 12,000 characters: the fourth still joins the block at 9,000
      {5, 2, 4},
      {13, 3, 12},
      {17, 3, 16},  // past three blocks: the oldest was emptied and moved up
  };
  window->SetVisible(true);
  Step(2);
  // Runs on across the cases: the message counts are totals, so the rows have to ascend.
  int sent = 0;
  for (const Case& c : cases) {
    for (; sent < c.messages; ++sent) {
      Log::Info("#" + Engine::Format::Int(sent) + "#" + std::string(3000, 'x'));
      Step();
    }
    Step();
    EXPECT_EQ(content->ChildCount(), c.blocks) << c.messages;
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test. The closing # keeps #1 from matching #12.
    EXPECT_EQ(BlockText(0).rfind("\n<color=white><b>#" + Engine::Format::Int(c.newestInFirst) + "#", 0), 0u) << c.messages;
  }
  EXPECT_EQ(window->currentLogText->gameObject(), content->GetChild(0));
}

TEST_F(ConsoleLogWindowTest, MessagesWhileHiddenWaitAndKeepWhatThreeBlocksShow) {
  // Over 50,000 characters against room for 30,000, so the oldest entries have to go while the
  // window is still hidden.
  for (int i = 0; i < 50; ++i) Log::Warning("#" + Engine::Format::Int(i) + "#" + std::string(1000, 'y'));
  // A reference to the live list, so that it can be seen empty once the blocks have taken the
  // messages.
  const auto& pending = ConsoleLogWindow::m_logEntries.Value();
  size_t chars = 0;
  for (const std::string& e : pending) chars += e.size();
  EXPECT_LE(chars, ConsoleLogWindow::kMaxBlocks * ConsoleLogWindow::kBlockChars);
  EXPECT_NE(pending.back().find("#49#"), std::string::npos);
  // The two lists share their indexes, so trimming has to take from both.
  EXPECT_EQ(pending.size(), ConsoleLogWindow::m_logTypeEntries.Value().size());
  window->SetVisible(true);
  Step(3);
  EXPECT_TRUE(pending.empty());
  EXPECT_NE(BlockText(0).find("#49#"), std::string::npos);
  EXPECT_EQ(BlockText(0).find("#0#"), std::string::npos);
}

TEST_F(ConsoleLogWindowTest, CloseEmptiesTheWindowAndHidesIt) {
  window->SetVisible(true);
  Step();
  Log::Info("shown");
  Step(2);
  ASSERT_EQ(content->ChildCount(), 1);
  window->OnCloseClicked();
  EXPECT_EQ(content->ChildCount(), 0);
  EXPECT_FALSE(window->m_IsVisible);
  EXPECT_FALSE(panel->activeSelf());
  Log::Info("while hidden");
  Step(2);
  EXPECT_EQ(content->ChildCount(), 0);
  window->SetVisible(true);
  Step(3);
  ASSERT_EQ(content->ChildCount(), 1);
  EXPECT_NE(BlockText(0).find("while hidden"), std::string::npos);
}

TEST_F(ConsoleLogWindowTest, ShowingTwiceStartsTheShowRoutineOnce) {
  window->SetVisible(true);
  window->SetVisible(true);
  EXPECT_EQ(window->RunningRoutineCount(), 1);
}

TEST_F(ConsoleLogWindowTest, ScriptsShowTheWindowAndReadThePendingMessages) {
  RegisterFrameworkLua();
  Engine::Lua::LuaEnv env;
  Engine::Lua::LuaExports::InstallAll(env);
  Log::Warning("waiting");
  // No step follows SetVisible, so the entry is still pending when it is read. It holds no colour
  // tag yet; its kind, 1 for a warning, is kept beside it in the second list.
  const auto r = env.DoString(R"(
    local list, kinds = CS.ConsoleLogWindow.m_logEntries, CS.ConsoleLogWindow.m_logTypeEntries
    local w = CS.Engine.GameObject.Find('Window'):GetComponent('ConsoleLogWindow')
    w:SetVisible(true)
    return #list .. ' ' .. list[#list] .. ' ' .. kinds[#kinds] .. ' ' .. tostring(w.m_IsVisible))", "@test.lua");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].AsString(), "1 <b>waiting</b>\n<size=20></size> 1 true");
}

}  // namespace
