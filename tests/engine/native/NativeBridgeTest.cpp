/*
 * Tests the bridge between the engine and native plug-in code in both directions. Outgoing calls
 * go through CallStatic to the plug-in that is set and give nullopt when there is none. Incoming
 * messages may come from other threads too; they wait for the next frame, where the main thread
 * finds the object by name and runs its handler before the per-frame hooks. The plug-in is global
 * state, so the fixture clears it after each test.
 */
#include "engine/native/NativeBridge.h"

#include <thread>

#include "engine/core/GameObject.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/engine/native/NativeReceiver.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::NativeBridge;
using ArboTest::NativeReceiver;

class NativeBridgeTest : public ArboTest::TestEngine {
 protected:
  void TearDown() override {
    NativeBridge::SetPlugin(nullptr);
    TestEngine::TearDown();
  }
  NativeReceiver* MakeReceiver(const std::string& name) {
    return Engine::GameObject::Create(name)->AddComponent<NativeReceiver>();
  }
};

TEST_F(NativeBridgeTest, WithoutAPluginCallsAnswerNothing) {
  EXPECT_EQ(NativeBridge::Plugin(), nullptr);
  EXPECT_EQ(NativeBridge::CallStatic("AnyClass", "anyMethod", {int64_t{1}, std::string("x")}), std::nullopt);

  auto plugin = Engine::SimulatedPlugin::FromJson({{"answers", {{"C", {{"m", {{"*", "yes"}}}}}}}});
  NativeBridge::SetPlugin(plugin);
  EXPECT_EQ(NativeBridge::Plugin(), plugin);
  EXPECT_EQ(NativeBridge::CallStatic("C", "m"), "yes");
  NativeBridge::SetPlugin(nullptr);
  EXPECT_EQ(NativeBridge::CallStatic("C", "m"), std::nullopt);
}

TEST_F(NativeBridgeTest, MessagesArriveOnTheMainThreadAtTheStartOfTheNextFrame) {
  NativeReceiver* receiver = MakeReceiver("_TGLibraryArbo_");
  // A first frame gets the new component running, so updates is a settled count to compare with.
  Step();
  const int updatesBefore = receiver->updates;

  NativeBridge::SendToEngine("_TGLibraryArbo_", "Native_Callback", "main#$#1");
  std::thread worker([] {
    NativeBridge::SendToEngine("_TGLibraryArbo_", "Native_Callback", "worker#$#2");
    NativeBridge::SendToEngineNoArg("_TGLibraryArbo_", "Native_Ping");
  });
  // Joining here makes the order certain: the main thread's message was sent before the worker
  // began, and both of the worker's before the checks.
  worker.join();
  EXPECT_TRUE(receiver->received.empty());  // nothing before the next frame

  Step();
  ASSERT_EQ(receiver->received.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Native_Callback", "main#$#1"}, {"Native_Callback", "worker#$#2"}, {"Native_Ping", ""}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(receiver->received[i].method, expected[i].first);
    EXPECT_EQ(receiver->received[i].arg, expected[i].second);
    EXPECT_EQ(receiver->received[i].updatesBefore, updatesBefore);  // before this frame's hooks
    EXPECT_TRUE(receiver->received[i].onMainThread);
  }
  Step();
  EXPECT_EQ(receiver->received.size(), 3u);  // delivered once
}

TEST_F(NativeBridgeTest, MessagesToMissingOrInactiveObjectsAreDroppedWithAWarning) {
  NativeReceiver* inactive = MakeReceiver("Sleeping");
  inactive->gameObject()->SetActive(false);
  NativeReceiver* other = MakeReceiver("Other");

  NativeBridge::SendToEngine("Nobody", "Native_Callback", "x");
  // An inactive object is treated as missing, and the warning has the same wording for both.
  NativeBridge::SendToEngineNoArg("Sleeping", "Native_Ping");
  Step();

  EXPECT_TRUE(inactive->received.empty());
  EXPECT_TRUE(other->received.empty());
  const std::vector<std::string> warnings = LogOf(Engine::LogLevel::Warning);
  const std::vector<std::string> expected = {"Native message to missing object Nobody: Native_Callback",
                                             "Native message to missing object Sleeping: Native_Ping"};
  EXPECT_EQ(warnings, expected);
}

TEST_F(NativeBridgeTest, NamesFromTheNativeSideAreEscapedInTheLog) {
  // The length 17 covers the 15 characters of the method name, the NUL and the x; without it the
  // string would end at the NUL. Newline and NUL must both appear escaped, so that a name from
  // outside cannot begin a log line of its own.
  NativeBridge::SendToEngine("Nobody\nError: forged", std::string("Native_Callback\0x", 17), "x");
  Step();
  EXPECT_EQ(LogOf(Engine::LogLevel::Warning),
            std::vector<std::string>{"Native message to missing object Nobody\\nError: forged: Native_Callback\\0x"});
}

}  // namespace
