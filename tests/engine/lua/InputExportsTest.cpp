#include <gtest/gtest.h>

#include <string>

#include "engine/input/Input.h"
#include "tests/support/LuaScratch.h"
#include "tests/support/LuaTestEngine.h"
#include "tests/support/TestEngine.h"

namespace {

using Engine::Input;
using Engine::KeyCode;

constexpr KeyCode kL = static_cast<KeyCode>(108);  // the letter's KeyCode, not named in the enum

// CS.Engine.Input's keys by KeyCode number, over injected key presses.
class InputExportsTest : public ArboTest::LuaTestEngine {
 protected:
  bool Ask(const char* question) { return Run(std::string("return CS.Engine.Input.") + question).AsBool(); }
};

TEST_F(InputExportsTest, APressedKeyIsDownThenUpByItsNumber) {
  Input::InjectKeyPress(kL);
  EXPECT_FALSE(Ask("GetKeyDown(108)"));
  Step();
  EXPECT_TRUE(Ask("GetKeyDown(108)"));
  EXPECT_TRUE(Ask("GetKey(108)"));
  EXPECT_FALSE(Ask("GetKeyDown(27)"));
  Step();
  EXPECT_FALSE(Ask("GetKeyDown(108)"));
  EXPECT_TRUE(Ask("GetKeyUp(108)"));
}

}  // namespace
