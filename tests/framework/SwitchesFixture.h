#pragma once
// A test engine with a simulated plug-in that answers the bridge, channel and
// ad classes from one table, and readers of what each class was asked.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

inline const std::string kBridgeClass = "qv.utils.TGLibraryAndroidArbo";
inline const std::string kChannelClass = "com.tavro.jni.ChannelUtils";
inline const std::string kChannelMethod = "android_call_action_return_string";
inline const std::string kAdClass = "com.tavro.jni.AdUtils";
inline const std::string kAdMethod = "android_call_action_void";

// A typed action and the call it must send.
struct Send {
  const char* name;
  std::function<void()> call;
  int action;
  std::string param;
};

class SwitchesFixture : public TestEngine {
 protected:
  using ArgLists = std::vector<std::vector<Engine::NativeValue>>;

  void SetUp() override {
    TestEngine::SetUp();
    UseTable(nlohmann::json::object());
  }

  // A fresh plug-in from a whole table (docs/formats.md).
  void UseTable(const nlohmann::json& table) {
    mPlugin = Engine::SimulatedPlugin::FromJson(table);
    Engine::NativeBridge::SetPlugin(mPlugin);
  }
  // Answers of the channel class by question ("*" for any other; null for none).
  void UseChannel(const nlohmann::json& answers) {
    UseTable({{"answers", {{kChannelClass, {{kChannelMethod, answers}}}}}});
  }
  // One answer changed on the running plug-in: the calls recorded so far stay.
  void SetChannelAnswer(int question, std::optional<std::string> answer) {
    mPlugin->SetAnswer(kChannelClass, kChannelMethod, std::to_string(question), std::move(answer));
  }
  void SetBridgeAnswer(int action, std::optional<std::string> answer) {
    mPlugin->SetAnswer(kBridgeClass, "android_callaction_retstring", std::to_string(action), std::move(answer));
  }

  ArgLists CallsOf(const std::string& className, const std::string& method) const {
    ArgLists out;
    for (auto& c : mPlugin->Calls())
      if (c.className == className && c.method == method) out.push_back(c.args);
    return out;
  }
  // How often the channel's language was asked.
  int LanguageQuestions() const {
    int n = 0;
    for (auto& args : CallsOf(kChannelClass, kChannelMethod))
      if (std::get<int64_t>(args[0]) == 1402) ++n;
    return n;
  }
  static std::vector<Engine::NativeValue> Args(int64_t action, const std::string& param) { return {action, param}; }
  ArgLists VoidCalls() const { return CallsOf(kBridgeClass, "android_callaction_void"); }

  // Each action sends the one call it names: the bridge's void call with its
  // action and parameter text, logged as the bridge logs it.
  void ExpectEachSendsItsCall(const std::vector<Send>& sends) {
    for (const Send& s : sends) {
      mPlugin->ClearCalls();
      ClearLog();
      s.call();
      EXPECT_EQ(VoidCalls(), ArgLists{Args(s.action, s.param)}) << s.name;
      EXPECT_EQ(mPlugin->Calls().size(), 1u) << s.name;
      EXPECT_EQ(LogOf(Engine::LogLevel::Info),
                std::vector<std::string>{"android_callaction_void: " + Engine::Format::Int(s.action) + ", param:" + s.param})
          << s.name;
    }
  }

  std::shared_ptr<Engine::SimulatedPlugin> mPlugin;
};

}  // namespace ArboTest
