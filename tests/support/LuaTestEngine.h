#pragma once
// The test engine with a Lua environment of every registered export, opened per case.
#include <string>

#include "tests/support/LuaScratch.h"
#include "tests/support/TestEngine.h"

namespace ArboTest {

class LuaTestEngine : public TestEngine {
 protected:
  void SetUp() override {
    TestEngine::SetUp();
    mLua.Open("test");
  }
  void TearDown() override {
    mLua.Close();
    TestEngine::TearDown();
  }
  Engine::Lua::LuaValue Run(const std::string& text) { return mLua.Run(text); }
  std::string ErrorOf(const std::string& text) { return mLua.ErrorOf(text); }

  LuaScratch mLua;
};

}  // namespace ArboTest
