#pragma once
// A test engine with a settings asset, the content roots at hand and a host
// component for routines.
#include <filesystem>
#include <string>

#include "content/paths/Common.h"
#include "engine/core/GameObject.h"
#include "engine/routine/MonoBehaviour.h"
#include "framework/core/SettingReader.h"
#include "tests/support/StepUntil.h"
#include "tests/support/TestEngine.h"

namespace ContentTest {

namespace fs = std::filesystem;

class ContentFixture : public ArboTest::TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    WriteAppFile("Resources/SettingAsset.asset", R"({"type": "SettingAsset", "fields": {}})");
    ASSERT_NE(SettingReader::ScriptableObject(), nullptr);
  }

  static void SetHotFix(bool on) { SettingReader::ScriptableObject()->IsNeedHotFix = on; }
  static fs::path Installed() { return Common::PATH(); }
  static fs::path Shipped() { return Common::INITIAL_PATH(); }

  Engine::MonoBehaviour* Host() { return Engine::GameObject::Create("host")->AddComponent<Engine::MonoBehaviour>(); }

  // Steps frames until done holds. Without a limit the wait is for a worker's outcome,
  // which arrives in real time however fast frames run; with one, at most limit frames.
  template <class Done>
  bool StepUntil(Done done) {
    return ArboTest::StepUntil(*mRuntime, done);
  }
  template <class Done>
  bool StepUntil(Done done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) Step();
    return done();
  }

  bool HasError(const std::string& text) const {
    for (const std::string& line : LogOf(Engine::LogLevel::Error))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace ContentTest
