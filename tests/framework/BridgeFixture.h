#pragma once
// A test engine with a simulated plug-in behind the bridge and the bridge's
// static state reset, so every test starts from a fresh launch.
#include <nlohmann/json.hpp>

#include "engine/audio/AudioListener.h"
#include "engine/native/NativeBridge.h"
#include "engine/native/SimulatedPlugin.h"
#include "framework/core/LocalClock.h"
#include "framework/helpers/QVUtils.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

inline const std::string kAndroidClass = "qv.utils.TGLibraryAndroidArbo";

class BridgeFixture : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    UsePlugin(nlohmann::json::object());
  }

  // Answers of "android_callaction_retstring" by action ("*" for any other; null for none).
  void UsePlugin(const nlohmann::json& retstringAnswers) {
    nlohmann::json table = {{"answers", {{kAndroidClass, {{"android_callaction_retstring", retstringAnswers}}}}}};
    mPlugin = Engine::SimulatedPlugin::FromJson(table);
    Engine::NativeBridge::SetPlugin(mPlugin);
  }

  // The recorded calls of one method, as their argument lists.
  std::vector<std::vector<Engine::NativeValue>> CallsOf(const std::string& method) const {
    std::vector<std::vector<Engine::NativeValue>> out;
    for (auto& c : mPlugin->Calls())
      if (c.className == kAndroidClass && c.method == method) out.push_back(c.args);
    return out;
  }
  static std::vector<Engine::NativeValue> Args(int64_t action, const std::string& param) { return {action, param}; }

  std::shared_ptr<Engine::SimulatedPlugin> mPlugin;
};

// The bridge fixture on a fixed local time zone (UTC) with a settable "now".
class UtcClockFixture : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static void FixNow(LocalClock::TimePoint now) {
    LocalClock::NowForTests = [now] { return now; };
  }
};

}  // namespace ArboTest
