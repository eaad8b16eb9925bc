/*
 * Checks that the system language starts as English, can be set, and is English again under a new
 * Runtime.
 */
#include "engine/core/Application.h"
#include "tests/support/TestEngine.h"

namespace {

class SystemLanguageTest : public ArboTest::TestEngine {};

TEST_F(SystemLanguageTest, TheDeviceLanguageIsEnglishUntilSetAndStartsAgainEachRun) {
  EXPECT_EQ(Engine::Application::systemLanguage(), Engine::SystemLanguage::English);
  Engine::Application::SetSystemLanguage(Engine::SystemLanguage::ChineseTraditional);
  EXPECT_EQ(Engine::Application::systemLanguage(), Engine::SystemLanguage::ChineseTraditional);
  EXPECT_EQ(Engine::Application::platform(), "Android");
  EXPECT_FALSE(Engine::Application::isEditor());
  // The old runtime is destroyed before the next is built; assigning directly would build the new
  // one first.
  mRuntime.reset();
  mRuntime = std::make_unique<Engine::Runtime>();
  EXPECT_EQ(Engine::Application::systemLanguage(), Engine::SystemLanguage::English);
}

}  // namespace
